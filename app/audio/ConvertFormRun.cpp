/*
 * Drives a conversion run from the first press to the closing report. Run sets up m_writer once
 * from the controls and walks m_entries; ConvertEntry picks a free result name, lets
 * ConvertOneFile open, copy and close both files, then settles the row image, the partial file and
 * the source. CopyBlocks pumps window messages between blocks, so Run can be entered again during
 * a run, and that nested call just raises m_cancel.
 */
#include "app/audio/ConvertForm.h"

#include "app/Aurivo.h"
#include "app/FormLook.h"
#include "app/TaskTable.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXTrace.h"

#include <algorithm>

bool CConvertForm::ConfigureWriter()
{
    // The row index is the channel count less one: row 0 gives 1 channel, row 1 gives 2.
    const LONG channels = ComboSelection(this, IDC_CHANNELS) + 1;
    LONG rate = ComboItemData(this, IDC_RATE, kRateWithoutSelection);
    LONG bitRate = ComboItemData(this, IDC_BIT_RATE, kBitRateWithoutSelection);
    const LONG minimum = ComboItemData(this, IDC_MINIMUM, kBitRateWithoutSelection);
    const LONG maximum = ComboItemData(this, IDC_MAXIMUM, kBitRateWithoutSelection);
    // Without an application object this stays null, and the MP3 case then reports a missing
    // codec.
    const Mp3CodecProbe* codecs = GetAurivoApp() ? &GetAurivoApp()->m_Mp3Codecs : nullptr;
    switch (m_values.format) {
    case kConvertMp2:
        m_writer.SetMp2Format(rate, bitRate, channels);
        return true;
    case kConvertMp3:
        if (codecs && codecs->m_bL3CodecpOpened) {
            m_writer.SetMp3Encoder(kMp3EncoderAcm);
            m_writer.Mp3Encoder();
            rate = ComboItemData(this, IDC_RATE, kRateWithoutSelection);
            if (!m_writer.IsMp3FormatPossible(rate, bitRate, channels)) {
                Ask(IDS_FORMAT_NOT_SUPPORTED, MB_OK | MB_ICONERROR);
                return false;
            }
            // The bit-rate table starts at 350, so that row becomes 320 here, while 128 passes
            // unchanged.
            bitRate = std::min<LONG>(bitRate, 320);
        } else if (!codecs || !codecs->m_bLameFound) {
            Ask(IDS_NO_CODEC, MB_OK | MB_ICONERROR);
            return false;
        }
        m_writer.SetMp3Format(rate, bitRate, channels);
        return true;
    case kConvertOgg:
        if (!m_writer.IsOggFormatPossible(rate, channels, bitRate, minimum, maximum)) {
            Ask(IDS_FORMAT_NOT_SUPPORTED, MB_OK | MB_ICONERROR);
            return false;
        }
        m_writer.SetOggFormat(rate, channels, bitRate, minimum, maximum, -1);
        return true;
    case kConvertWav:
        m_writer.SetWavFormat(rate, channels, 16);
        return true;
    // WMA takes this branch with a profile picked by the channel count; the rate and bit-rate rows
    // are not passed on.
    default:
        m_writer.SetConvertFormat(true);
        m_writer.SelectWmaProfile(channels);
        return true;
    }
}

// Brackets a run: a call with true needs a later call with false while the form still exists,
// because the job stored for TASK_CONVERT captures this. The entries must not change in between,
// since ConvertEntry holds a reference into m_entries while messages are pumped.
void CConvertForm::SetRunning(bool running)
{
    if (CAurivoApp* app = GetAurivoApp()) {
        app->m_bConvertBusy = running ? TRUE : FALSE;
        // The program ends: the file under way goes without a question.
        if (running)
            app->m_cancelJobs[TASK_CONVERT] = [this] { m_cancel = m_ending = true; };
        else
            app->m_cancelJobs.erase(TASK_CONVERT);
    }
    SetDlgItemText(IDC_CONVERT, LoadStringResource(running ? 2053 : 2052).c_str());
    for (UINT id : {IDC_MP2, IDC_MP3, IDC_OGG, IDC_WAV, IDC_WMA, IDC_DELETE_SOURCES, IDC_SAVE_IN_SOURCE, IDC_LIST,
                    IDC_CHANNELS, IDC_RATE, IDC_BIT_RATE, IDC_MINIMUM, IDC_MAXIMUM, IDC_QUALITY, IDC_QUALITY_SPIN})
        EnableDlgItem(this, id, !running);
    // Kept out of the loop above: after a run the folder field must stay disabled while results go
    // beside their sources.
    EnableDlgItem(this, IDC_DESTINATION, !running && !IsChecked(this, IDC_SAVE_IN_SOURCE));
}

void CConvertForm::Run()
{
    CAurivoApp* app = GetAurivoApp();
    // A call arriving through the pumped messages does not start a second run; it asks the outer
    // one to stop after its current block.
    if (app && app->m_bConvertBusy) {
        m_cancel = true;
        return;
    }
    if (m_entries.empty()) {
        Ask(IDS_NOTHING_TO_CONVERT, MB_OK | MB_ICONINFORMATION);
        return;
    }
    ReadControls();
    GetDlgItem(IDC_LIST)->SetFocus();
    // The writer's setters can throw on a format they refuse. SetRunning has not been called yet,
    // so a plain return is enough.
    try {
        if (!ConfigureWriter())
            return;
    } catch (const ComError&) {
        Ask(IDS_FORMAT_NOT_SUPPORTED, MB_OK | MB_ICONERROR);
        return;
    }
    for (std::size_t row = 0; row < m_entries.size(); ++row)
        SetRowImage(static_cast<int>(row), kImageWaiting);
    m_cancel = m_ending = false;
    m_noCodecShown = false;
    m_failures.clear();
    SetRunning(true);
    for (std::size_t i = 0; i < m_entries.size() && !m_cancel; ++i)
        ConvertEntry(i);
    // A run that went through every entry ends at 100 %, also when its
    // last file failed early; a stopped one stays where it stopped.
    if (!m_cancel && !m_entries.empty())
        ShowProgress(100);
    SetRunning(false);
    m_cancel = false;
    if (!m_failures.empty())
        Tell(AudioFailureReport(kConvertFailuresHeader, m_failures), MB_OK | MB_ICONWARNING);
}

void CConvertForm::ConvertEntry(std::size_t index)
{
    const ConvertFileEntry& entry = m_entries[index];
    const int row = static_cast<int>(index);
    const std::string destination =
        ConvertDestination(entry.path, m_values.destination, m_values.saveInSource, m_values.format);
    SelectOnly(row);
    // Zero means success, any other value is the string id of the reason. With no free name
    // neither file is opened.
    unsigned failure = destination.empty() ? ConvertWriteFailure(kAudioFileCannotOpen)
                                           : ConvertOneFile(entry, destination);
    // The MP3 keeps the source's ID3v1 tag; a tag that could not be written
    // fails the file before its source may go.
    if (!failure && !m_cancel && m_values.format == kConvertMp3 && entry.tagTail.IsTag() &&
        !entry.tagTail.AppendTo(destination))
        failure = ConvertWriteFailure(kAudioFileWriteFailed);
    // Tested before failure: a stopped file is marked but not added to the report, its source
    // stays, and EndCancelledFile has already dealt with the partial result.
    if (m_cancel) {
        SetRowImage(row, kImageFailed);
        return;
    }
    if (failure) {
        SetRowImage(row, kImageFailed);
        theTrace.Trace(0xFFFFFFFF, "Failed to convert '%s'\n", entry.path.c_str());
        m_failures.push_back({entry.path, failure});
        // The name was free when the run chose it: what stands there now is
        // this run's half-written file.
        if (!destination.empty())
            CVRXFileTool::Remove(destination);
        return;
    }
    SetRowImage(row, kImageConverted);
    if (m_values.deleteSources)
        CVRXFileTool::Remove(entry.path);
}

void CConvertForm::ShowProgress(int percent)
{
    m_progress.SetPos(percent);
    m_progress.SetWindowText((std::to_string(percent) + " %").c_str());
}

unsigned CConvertForm::ConvertOneFile(const ConvertFileEntry& entry, const std::string& destination)
{
    m_cancel = false;
    ShowProgress(0);
    try {
        m_reader.OpenRead(entry.path, 0, 1);
    } catch (const ComError&) {
        return AudioOpenFailure(m_reader.LastError(), entry.path);
    }
    try {
        CarryTags();
        m_writer.Create(destination, 0);
    } catch (const ComError&) {
        const LONG error = m_writer.LastError();
        m_reader.Close();
        // One box per run: with 20 files lacking a codec the user sees it once, and the report
        // still lists all 20.
        if (error == kAudioFileNoCodec && !m_noCodecShown) {
            m_noCodecShown = true;
            Ask(IDS_NO_CODEC, MB_OK | MB_ICONWARNING);
            theTrace.Trace(0xFFFFFFFF, "Error: ACMDRIVER wrong format '%s' \n", m_writer.FormatName().c_str());
        }
        return ConvertWriteFailure(error);
    }
    unsigned failure = CopyBlocks();
    ShowProgress(100);
    // The writer is still open here; AbandonFile has to reach it before the Close below.
    if (m_cancel)
        EndCancelledFile(entry, destination);
    // Each Close has its own try block, so the reader is closed even when the writer throws. A
    // failure from CopyBlocks is kept over a later one from closing.
    for (CAudioFilePtr* file : {&m_writer, &m_reader}) {
        try {
            file->Close();
        } catch (const ComError&) {
            if (!failure)
                failure = ConvertWriteFailure(file->LastError());
        }
    }
    return failure;
}

// The user decides whether the cut file goes; it goes unasked when the
// program ends (nobody is there to answer), also once the question was up.
// A file that goes never takes its name.
void CConvertForm::EndCancelledFile(const ConvertFileEntry& entry, const std::string& destination)
{
    theTrace.Trace(0xFFFFFFFF, "Canceled conversion of '%s'\n", entry.path.c_str());
    if (!m_ending && Ask(IDS_ASK_REMOVE_PARTIAL, MB_YESNO | MB_ICONQUESTION) != IDYES && !m_ending)
        return;
    theTrace.Trace(0xFFFFFFFF, "Removing partially converted destination file '%s'\n", destination.c_str());
    m_writer.AbandonFile();
}

// The source's tags go into the destination (every field, so that none of
// the previous file's stays).
void CConvertForm::CarryTags()
{
    for (LONG field = 0; field < kAudioTagCount; ++field)
        m_writer.SetTag(field, m_reader.Tag(field));
}

// 0 when every block was copied, else the reason of the failing side.
unsigned CConvertForm::CopyBlocks()
{
    try {
        const LONG rate = m_reader.SampleRate(), channels = m_reader.Channels();
        m_reader.SetTransferFormat(rate, channels);
        m_writer.SetTransferFormat(rate, channels);
        const LONG divisor = m_reader.Divisor();
        if (divisor == 0)
            return AudioReadFailure(kAudioFileDamaged);
        const LONG total = m_reader.Total();
        // A stereo source at 44100 Hz asks for 2 * 44100 = 88200 per block. The size also sets how
        // often progress and cancelling get their turn.
        const LONG request = channels * rate;
        LONG done = 0;
        for (;;) {
            SAFEARRAY* samples = m_reader.ReadSamples(request);
            const LONG count = samples ? static_cast<LONG>(samples->rgsabound[0].cElements) : 0;
            if (count == 0) {
                SafeArrayDestroy(samples);
                return 0;
            }
            // The array belongs to this loop, so it is destroyed on the throwing path too, before
            // the outer handler picks the reason.
            try {
                m_writer.WriteSamples(&samples);
            } catch (const ComError&) {
                SafeArrayDestroy(samples);
                throw;
            }
            SafeArrayDestroy(samples);
            // Dividing turns array elements into the unit of total. With count 88200, divisor 2
            // and total 441000, the first block adds 44100 and shows 10 %.
            done = std::min(total, done + count / divisor);
            // The product is formed in 64 bits, as done * 100 leaves the LONG range once done
            // passes 21474836.
            ShowProgress(total > 0 ? std::clamp(static_cast<int>(LONGLONG(done) * 100 / total), 0, 100) : 0);
            PumpWaitingMessages();
            // A cancel also returns 0, so the caller has to look at m_cancel as well.
            if (m_cancel)
                return 0;
        }
    } catch (const ComError&) {
        // The writer's error decides first; when it has none, the source is reported as damaged.
        const LONG written = m_writer.LastError();
        return written ? ConvertWriteFailure(written) : AudioReadFailure(kAudioFileDamaged);
    }
}

