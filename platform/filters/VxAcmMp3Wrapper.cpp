// "VxAcmMp3Wrapper.ax": the MP3 encoder as "VX MP3 ACM".
#include "platform/filters/AudioWriterInterfaces.h"

namespace module {
extern const CLSID kMp3EncoderClsid;
const CLSID kMp3EncoderClsid = CLSID_VxMp3AcmEncoder;
} // namespace module
