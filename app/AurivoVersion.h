// The program's version information.
#pragma once

void RegisterAurivoVersion();
