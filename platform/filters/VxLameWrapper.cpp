// "VxLameWrapper.ax": the MP3 encoder as "VX MP3 Encoder".
#include "platform/filters/AudioWriterInterfaces.h"

namespace module {
extern const CLSID kMp3EncoderClsid;
const CLSID kMp3EncoderClsid = CLSID_VxMp3Encoder;
} // namespace module
