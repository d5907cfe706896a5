// The program's string table.
#pragma once

void RegisterAurivoStrings();
