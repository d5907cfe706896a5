// Builds the disc forms (burn, erase and audio CD copy) into the program: their templates,
// texts and pictures and their places in the task table.
#pragma once

void RegisterDiscForms();
