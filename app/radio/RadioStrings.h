// The radio's texts in the string table.
#pragma once

// A schedule's state: off, recording for a time, recording with the time
// left, and its span.
constexpr unsigned IDS_SCHEDULE_OFF = 2250, IDS_RECORDING_TIME = 2251, IDS_RECORDING_TIME_LEFT = 2252,
                   IDS_SCHEDULE_SPAN = 2253;

void RegisterRadioStrings();
