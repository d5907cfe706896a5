/*
 * Ties each visualisation class id to a factory for its control; the editor registers itself
 * through its own function.
 */
#include "platform/audiocontrols/AudioControls.h"

#include "platform/audiocontrols/AudioDisplay2.h"
#include "platform/audiocontrols/AudioEditor2.h"
#include "platform/audiocontrols/AudioVisualization2.h"
#include "platform/audiocontrols/AudioVisualizationEx2.h"
#include "platform/com/ClassRegistry.h"

void RegisterAudioControls()
{
    // The factory calls new Control(), so a control registered this way needs a default
    // constructor.
    com::RegisterClass(CLSID_AudioDisplay2, &CreateAudioControlObject<CAudioDisplay2>);
    com::RegisterClass(CLSID_AudioVisualization2, &CreateAudioControlObject<CAudioVisualization2>);
    com::RegisterClass(CLSID_AudioVisualizationEx2, &CreateAudioControlObject<CAudioVisualizationEx2>);
    audiocontrols::RegisterAudioEditor();
}
