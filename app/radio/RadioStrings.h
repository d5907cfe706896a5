// The radio's texts in the string table.
#pragma once

void RegisterRadioStrings();
