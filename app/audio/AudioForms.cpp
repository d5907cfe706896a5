/*
 * Registers the audio file and recorder components first, then the convert and capture forms that
 * belong to them.
 */
#include "app/audio/AudioForms.h"

#include "app/audio/CaptureForm.h"
#include "app/audio/ConvertForm.h"
#include "platform/audiocontrols/AudioRecord2.h"
#include "platform/audiofile/AudioFile.h"

void RegisterAudioForms()
{
    audiofile::RegisterAudioFile();
    audiocontrols::RegisterAudioRecord();
    RegisterConvertForm();
    RegisterCaptureForm();
}
