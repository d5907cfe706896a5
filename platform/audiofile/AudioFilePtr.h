// The audio-file component as the program calls it: a holder of the
// interface whose methods throw ComError, carrying the HRESULT, for a
// failing call. Texts are UTF-8.
#pragma once

#include "platform/audiofile/AudioFile.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/com/ComPtr.h"
#include "platform/com/HandOut.h"

// Each wrapped call goes through CheckCall, so results come back as plain return values and
// failures as exceptions. An interface must be held first, from CreateInstance or the constructor;
// test with operator bool when unsure.
class CAudioFilePtr {
public:
    CAudioFilePtr() = default;
    explicit CAudioFilePtr(IAudioFile* file) : m_file(file) {}
    // Makes the object by class id (throws when it cannot be made).
    void CreateInstance()
    {
        CheckCall(CoCreateInstance(CLSID_AudioFile, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioFile, m_file.PutVoid()));
    }
    IAudioFile* Get() const { return m_file.Get(); }
    explicit operator bool() const { return bool(m_file); }

    void OpenRead(const std::string& path, LONG mode, LONG flags)
    {
        // The wide text is a temporary that lives until the end of this statement, so its pointer
        // is valid during the call and not after it.
        CheckCall(m_file->OpenRead(ToWideText(path).c_str(), mode, flags));
    }
    void Close() { CheckCall(m_file->Close()); }
    // S_FALSE, the answer when no file is being written, is a success code, so that case does not
    // throw and the caller cannot tell it apart.
    void AbandonFile() { CheckCall(m_file->AbandonFile()); }
    void Create(const std::string& path, LONG flags) { CheckCall(m_file->Create(ToWideText(path).c_str(), flags)); }
    void WriteSamples(SAFEARRAY** samples) { CheckCall(m_file->WriteSamples(samples)); }
    // The caller destroys the array.
    SAFEARRAY* ReadSamples(LONG count)
    {
        // At the end of the file the component hands out an empty array, so a reading loop must
        // test the element count, not the pointer. The empty array needs destroying too.
        SAFEARRAY* samples = nullptr;
        CheckCall(m_file->ReadSamples(count, &samples));
        return samples;
    }
    std::string Tag(LONG field)
    {
        WCHAR* text = nullptr;
        // Checked before the text is taken, so a failing call throws and its pointer is never
        // read.
        CheckCall(m_file->get_Tag(field, &text));
        return TakeHandedText(text);
    }
    void SetTag(LONG field, const std::string& text) { CheckCall(m_file->put_Tag(field, ToWideText(text).c_str())); }
    bool IsMp3FormatPossible(LONG rate, LONG kbits, LONG channels)
    {
        VARIANT_BOOL possible = VARIANT_FALSE;
        CheckCall(m_file->IsMp3FormatPossible(rate, kbits, channels, &possible));
        // VARIANT_TRUE is -1, not 1, so the answer is compared with VARIANT_FALSE.
        return possible != VARIANT_FALSE;
    }
    // Channels come before kbits here, the reverse of IsMp3FormatPossible. All are LONG, so the
    // compiler does not notice a swap; the format setters differ in the same way.
    bool IsOggFormatPossible(LONG rate, LONG channels, LONG kbits, LONG minimum, LONG maximum)
    {
        VARIANT_BOOL possible = VARIANT_FALSE;
        CheckCall(m_file->IsOggFormatPossible(rate, channels, kbits, minimum, maximum, &possible));
        return possible != VARIANT_FALSE;
    }
    void SetTransferFormat(LONG rate, LONG channels) { CheckCall(m_file->SetTransferFormat(rate, channels)); }
    void ClearFormat() { CheckCall(m_file->ClearFormat()); }
    void SetWavFormat(LONG rate, LONG channels, LONG bits) { CheckCall(m_file->SetWavFormat(rate, channels, bits)); }
    void SetMp2Format(LONG rate, LONG kbits, LONG channels) { CheckCall(m_file->SetMp2Format(rate, kbits, channels)); }
    void SetMp3Format(LONG rate, LONG kbits, LONG channels) { CheckCall(m_file->SetMp3Format(rate, kbits, channels)); }
    void SetOggFormat(LONG rate, LONG channels, LONG kbits, LONG minimum, LONG maximum, LONG mode)
    {
        CheckCall(m_file->SetOggFormat(rate, channels, kbits, minimum, maximum, mode));
    }
    void SelectWmaProfile(LONG profile) { CheckCall(m_file->SelectWmaProfile(profile)); }
    // Progress is the samples read so far, divided by Divisor, against Total: with a divisor of 4,
    // 400000 samples read stand at 100000.
    LONG Total() { return Get(&IAudioFile::get_Total); }
    LONG Divisor() { return Get(&IAudioFile::get_Divisor); }
    std::string FormatName()
    {
        WCHAR* name = nullptr;
        CheckCall(m_file->get_FormatName(&name));
        return TakeHandedText(name);
    }
    // Tells more than the HRESULT in a caught ComError: -4 means the file is not audio, -6 that
    // its stream cannot be decoded.
    LONG LastError() { return Get(&IAudioFile::get_LastError); }
    LONG Channels() { return Get(&IAudioFile::get_Channels); }
    LONG SampleRate() { return Get(&IAudioFile::get_SampleRate); }
    void SetConvertFormat(bool on) { CheckCall(m_file->put_ConvertFormat(on ? VARIANT_TRUE : VARIANT_FALSE)); }
    LONG Mp3Encoder() { return Get(&IAudioFile::get_Mp3Encoder); }
    void SetMp3Encoder(LONG choice) { CheckCall(m_file->put_Mp3Encoder(choice)); }

private:
    // Serves the getters that hand out one LONG. The pointer names a virtual method, so the call
    // still goes through the object's own table.
    LONG Get(HRESULT (IAudioFile::*getter)(LONG*))
    {
        LONG value = 0;
        CheckCall((m_file.Get()->*getter)(&value));
        return value;
    }

    ComPtr<IAudioFile> m_file;
};
