// The program's string table.
#pragma once

// Texts that several forms and tasks load.
constexpr unsigned IDS_APP_NAME = 2027, IDS_APP_TITLE = 57344;
constexpr unsigned IDS_PATH_COLUMN = 2032;
constexpr unsigned IDS_TASK_BURN = 2067, IDS_TASK_ERASE = 2074;
constexpr unsigned IDS_FINISH_CURRENT_JOB = 2111;
constexpr unsigned IDS_CHECK_DRIVE = 2115, IDS_INSERT_BLANK_DISC = 2117, IDS_DRIVE_NOT_READY = 2124, IDS_NO_DRIVE = 2179;
constexpr unsigned IDS_ASK_UPDATE_CHECK = 2339;
constexpr unsigned IDS_FILE_MAY_BE_INACCESSIBLE = 2341;
// "Borrando disco en el modo %s…" with "rápido" or "completo".
constexpr unsigned IDS_ERASE_IN_MODE = 30039, IDS_ERASE_QUICK = 30008, IDS_ERASE_FULL = 30009;

void RegisterAurivoStrings();
