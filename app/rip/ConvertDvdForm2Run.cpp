#include "app/rip/ConvertDvdForm2.h"

#include "app/Aurivo.h"
#include "app/FormLook.h"
#include "app/TaskTable.h"
#include "app/rip/CheckBoxGroupCustom.h"
#include "app/rip/CheckBoxPropCustom.h"
#include "app/rip/ConvertDvdForm2Items.h"
#include "app/rip/RipNaming.h"
#include "medialib/DSLibSourceType.h"
#include "platform/win/ErrorText.h"
#include "platform/win/FileIo.h"
#include "platform/win/Profile.h"
#include "platform/win/ShellOpen.h"
#include "vrx/VRXFileTool.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

using namespace ripform;

namespace {

constexpr const char* kTagKeys[] = {"title", "artist", "album", "year", "comment"};
// The file's number, the one its name carries.
constexpr const char* kTrackNumberTag = "tracknumber";
constexpr UINT kRunLabels[] = {CConvertDvdForm2::IDC_ELAPSED_LABEL, CConvertDvdForm2::IDC_ELAPSED,
                               CConvertDvdForm2::IDC_ESTIMATED_LABEL, CConvertDvdForm2::IDC_ESTIMATED,
                               CConvertDvdForm2::IDC_SIZE_LABEL, CConvertDvdForm2::IDC_SIZE,
                               CConvertDvdForm2::IDC_FILE_LABEL, CConvertDvdForm2::IDC_FILE};
constexpr double kMegabyte = 1048576.0;
// The most left-out items a start names.
constexpr std::size_t kLeftOutShown = 10;

int64_t NowSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// A chapter as the tree shows it: its number and length, then its name.
std::string ItemName(const CBCGProp& chapter)
{
    std::string name = chapter.GetName();
    name.erase(0, name.find_first_not_of(' '));
    return name + " " + chapter.GetValue();
}

} // namespace

// The values a title group holds, read at the start of a run.
struct CConvertDvdForm2::TitleValues {
    std::string stream;
    int title = 0;
    std::string pattern;
    std::string tags[5];
};

void CConvertDvdForm2::StartOrStop()
{
    if (m_running)
        Stop();
    else
        StartRun();
}

void CConvertDvdForm2::StartRun()
{
    // The disc's names are on their way: the run takes them once they are in.
    if (m_sources.IsLookingUp()) {
        m_startWhenLookedUp = true;
        return;
    }
    m_destination = GetDlgItemText(IDC_DESTINATION);
    CommitQuality(false);
    if (m_destination.empty()) {
        Ask(LoadStringResource(IDS_RIP_CHOOSE_DESTINATION), MB_OK | MB_ICONERROR);
        return;
    }
    WriteProfileString(kSection, "Dvd2DstPath", m_destination.c_str());
    m_runDestination = m_destination;
    m_preview.Stop();
    StopEngine();
    m_engine.ClearTasks();
    m_usedNames.clear();
    m_skippedLines.clear();
    m_leftOut.clear();
    ReleaseRunNames();
    m_madeFolders.Release();
    m_lastTasks.clear();
    if (!m_hasSource || !m_tree)
        return;
    DvdAudioTask task;
    DvdAudioSegment segment;
    for (int t = 0; t < m_tree->GetPropertyCount(); ++t) {
        CBCGProp& group = *m_tree->GetProperty(t);
        CBCGProp* description = group.GetSubItem(kDescriptionGroup);
        if (!description || !ChapterGroupOf(group))
            continue;
        TitleValues values;
        values.stream = group.GetSubItem(kStreamItem)->GetValue();
        values.title = static_cast<int>(group.GetData());
        values.pattern = group.GetSubItem(kPatternItem)->GetValue();
        for (int i = 0; i < 5; ++i)
            values.tags[i] = description->GetSubItem(i)->GetValue();
        AddTitleTasks(values, static_cast<CCheckBoxGroupCustom&>(group), task, segment);
    }
    int count = 0;
    m_engine.GetTaskCount(&count);
    TellLeftOut(count);
    if (count > 0) {
        m_run = std::make_shared<VRX::RunControl>();
        m_questions.SetRunControl(m_run);
        StartEngine();
    }
}

void CConvertDvdForm2::AddTitleTasks(const TitleValues& values, CCheckBoxGroupCustom& group, DvdAudioTask& task,
                                     DvdAudioSegment& segment)
{
    auto prepare = [&](const std::string& title, int number) {
        task.Reset();
        task.ClearSegments();
        task.tags.Clear();
        for (int i = 0; i < 5; ++i)
            task.tags.SetComment(kTagKeys[i], (i == kTitleTag ? title : values.tags[i]).c_str());
        task.tags.SetComment(kTrackNumberTag, std::to_string(number).c_str());
    };
    const std::string& artist = values.tags[kArtistTag];
    const std::string& album = values.tags[kAlbumTag];
    if (IsProgramme(group)) {
        prepare(values.tags[kTitleTag], 1);
        const std::string name = RipFillPattern(values.pattern, values.tags[kTitleTag], artist, album, 1);
        int64_t start = 0, end = 0;
        group.GetTimes(start, end);
        if (group.m_bChecked)
            MakeFile(name, group.GetName(), start, end, -1, values, task, segment);
        return;
    }
    CBCGProp* chapters = ChapterGroupOf(group);
    for (int j = 0; j < chapters->GetSubItemsCount(); ++j) {
        auto* chapter = static_cast<CCheckBoxPropCustom*>(chapters->GetSubItem(j));
        prepare(chapter->GetValue(), j + 1);
        const std::string name = RipFillPattern(values.pattern, chapter->GetValue(), artist, album, j + 1);
        int64_t start = 0, end = 0;
        chapter->GetTimes(start, end);
        if (chapter->m_bChecked)
            MakeFile(name, ItemName(*chapter), start, end, j, values, task, segment);
    }
}

void CConvertDvdForm2::MakeFile(std::string name, const std::string& item, int64_t start, int64_t end, int chapter,
                                const TitleValues& values, DvdAudioTask& task, DvdAudioSegment& segment)
{
    name = RipUniqueInRun(name, m_usedNames);
    const int32_t streamId = RipStreamId(values.stream);
    if (streamId <= 0 && m_shownKind == SOURCETYPE_DVD) {
        m_leftOut.push_back(Format(LoadStringResource(IDS_RIP_NO_AUDIO), item.c_str()));
        return;
    }
    if (end - start < kShortestItem) {
        m_leftOut.push_back(Format(LoadStringResource(IDS_RIP_TOO_SHORT), item.c_str()));
        return;
    }
    segment.Reset();
    segment.SetSourcePath(m_segmentSourcePath.c_str());
    segment.sourceKind = m_shownKind;
    segment.title = values.title;
    if (chapter >= 0)
        segment.AddChapter(chapter);
    if (streamId > 0)
        segment.audioStreamId = streamId;
    segment.start = start;
    segment.end = end;
    task.SetAudioFormat(m_settings.bitRate, m_settings.channels, m_settings.sampleRate);
    task.vbrMode = m_settings.vbr ? 1 : 0;
    if (m_settings.vbr)
        task.SetQuality(static_cast<ULONG>(m_settings.vbrQuality));
    task.outputFormat = m_settings.format;
    std::string path = RipOutputPath(m_runDestination, name, RipExtensionOf(m_settings.format));
    if (path.empty() || FAILED(CVRXFileTool::MakeUniqueFileName(path, TRUE, 1000, "(%d)", TRUE))) {
        m_skippedLines.push_back(Format(LoadStringResource(IDS_RIP_FILE_FAILED), (m_runDestination + "/" + name).c_str(),
                                        unsigned(E_FAIL), "no free file name"));
        return;
    }
    // A folder that cannot be made, or noted as the run's, leaves its file
    // out before the run starts, named with the reason.
    if (!m_madeFolders.Make(GetFolderOfPath(path))) {
        const HRESULT hr = HResultFromErrno(errno);
        CVRXFileTool::ReleaseFileName(path);
        m_leftOut.push_back(Format(LoadStringResource(IDS_RIP_FILE_FAILED), path.c_str(), unsigned(hr),
                                   GetSystemErrorText(hr).c_str()));
        return;
    }
    task.SetOutputFile(path.c_str());
    task.AddSegment(segment);
    m_engine.AddTask(task);
    m_lastTasks.push_back(task);
}

// Ticked items that make no file are named with the reason; a start that
// has nothing to rip says so.
void CConvertDvdForm2::TellLeftOut(int taskCount)
{
    if (taskCount > 0 && m_leftOut.empty())
        return;
    std::string text = LoadStringResource(taskCount > 0 ? IDS_RIP_SOME_LEFT_OUT
                                          : m_leftOut.empty() ? IDS_RIP_NOTHING_TICKED
                                                              : IDS_RIP_NOTHING_TO_RIP);
    for (std::size_t i = 0; i < m_leftOut.size() && i < kLeftOutShown; ++i)
        text += "\n" + m_leftOut[i];
    if (m_leftOut.size() > kLeftOutShown)
        text += "\n…";
    Ask(text, MB_OK | (taskCount > 0 ? MB_ICONINFORMATION : MB_ICONWARNING));
}

// The run's end: its log names the files the stop left out, and is closed.
void CConvertDvdForm2::Stop(bool closing)
{
    m_running = false;
    StopEngine();
    LogLeftOut(closing);
    CloseLog();
    m_madeFolders.Release();
    SetRunning(false);
}

// The engine leaves no file of the tasks the run's end cut short or never
// began, and names them.
void CConvertDvdForm2::LogLeftOut(bool closing)
{
    std::vector<DvdAudioLeftOut> leftOut;
    if (FAILED(m_engine.GetLeftOutTasks(&leftOut)))
        return;
    for (const DvdAudioLeftOut& task : leftOut) {
        if (task.task < 0 || std::size_t(task.task) >= m_lastTasks.size())
            continue;
        const UINT reason = task.begun ? (closing ? IDS_RIP_CLOSED : IDS_RIP_STOPPED)
                                       : (closing ? IDS_RIP_CLOSED_UNBEGUN : IDS_RIP_STOPPED_UNBEGUN);
        WriteLog(Format(LoadStringResource(reason), m_lastTasks[std::size_t(task.task)].GetOutputFile().c_str()));
    }
}

// The engine's callbacks wait on this thread for the form unless their run
// is abandoned, and its stop joins the worker: the run is abandoned first,
// and the engine is stopped nowhere else.
void CConvertDvdForm2::StopEngine()
{
    if (m_run)
        m_run->abandoned = true;
    m_engine.Stop();
}

// The last run's files are on the disk, or a stopped run never made them:
// their names need no reservation any more.
void CConvertDvdForm2::ReleaseRunNames()
{
    for (const DvdAudioTask& task : m_lastTasks)
        CVRXFileTool::ReleaseFileName(task.GetOutputFile());
}

void CConvertDvdForm2::SetRunning(bool running)
{
    m_running = running;
    OfferStopToTheEnd(running);
    if (running) {
        m_runStart = NowSeconds();
        SetTimer(kClockTimer, 1000);
    } else {
        KillTimer(kClockTimer);
    }
    SetDlgItemText(IDC_START, LoadStringResource(running ? 2418 : 2417).c_str());
    for (UINT id : {IDC_TREE, IDC_FORMAT, IDC_QUALITY, IDC_SOURCE, IDC_DRIVES})
        EnableDlgItem(this, id, !running);
    m_progress.SetPos(0);
    m_percentDone = 0;
    m_percentEstimated = 0;
    m_estimatedTotal = 0;
    SetPlainLabel(IDC_ELAPSED, "00:00:00");
    SetPlainLabel(IDC_ESTIMATED, "00:00:00");
    SetPlainLabel(IDC_SIZE, Format(LoadStringResource(IDS_RIP_MEGABYTES), 0.0));
    SetPlainLabel(IDC_FILE, "");
    for (UINT id : kRunLabels)
        ShowDlgItem(this, id, running);
}

// A termination signal stops the run at once, as the window's end does.
void CConvertDvdForm2::OfferStopToTheEnd(bool running)
{
    CAurivoApp* app = GetAurivoApp();
    if (app && running)
        app->m_cancelJobs[TASK_RIPPER] = [this] { Stop(true); };
    else if (app)
        app->m_cancelJobs.erase(TASK_RIPPER);
}

std::string CConvertDvdForm2::KeptFolder() const
{
    std::string folder = m_runDestination;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string CConvertDvdForm2::LogPath() const
{
    return KeptFolder() + "/log.txt";
}

void CConvertDvdForm2::OpenLog()
{
    CloseLog();
    CVRXFileTool::CreateFolder(KeptFolder());
    // Anything but a file at the log's name (a FIFO) is refused at once:
    // the run goes on without its log and says so at its end.
    const int fd = OpenRegularFile(LogPath(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    m_log = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !m_log)
        ::close(fd);
    m_logLost = m_log == nullptr;
    m_logLines.clear();
}

void CConvertDvdForm2::CloseLog(bool sync)
{
    if (m_log && !(sync ? SyncAndClose(m_log) : std::fclose(m_log) == 0))
        m_logLost = true;
    m_log = nullptr;
}

void CConvertDvdForm2::WriteLog(const std::string& line)
{
    m_logLines.push_back(line);
    if (!m_log)
        return;
    const std::string text = line + "\r\n";
    if (std::fwrite(text.data(), 1, text.size(), m_log) != text.size() || std::fflush(m_log) != 0)
        m_logLost = true;
}

void CConvertDvdForm2::OnRunStarted()
{
    OpenLog();
    m_errorCount = 0;
    for (const std::string& line : m_skippedLines)
        WriteLog(line);
    SetRunning(true);
}

// The current file by its name: its folder is the destination's, and the
// whole path would push the size and the file count out of the line.
void CConvertDvdForm2::OnProgress(const DvdAudioProgress& progress)
{
    const std::string file = std::filesystem::path(std::string(
        progress.outputFile, strnlen(progress.outputFile, sizeof(progress.outputFile)))).filename().string();
    SetPlainLabel(IDC_FILE, Format(LoadStringResource(IDS_RIP_FILE_PROGRESS), file.c_str(), double(progress.taskBytes) / kMegabyte,
                                   progress.taskIndex + 1, progress.taskCount));
    SetPlainLabel(IDC_SIZE, Format(LoadStringResource(IDS_RIP_MEGABYTES), double(progress.allBytes) / kMegabyte));
    m_percentDone = progress.overall / 10;
    m_progress.SetPos(m_percentDone);
}

int CConvertDvdForm2::OnError(const DvdAudioError& error)
{
    if (!m_running)
        return IDYES;
    ++m_errorCount;
    const std::string source(error.sourcePath, strnlen(error.sourcePath, sizeof(error.sourcePath)));
    const std::string reason(error.errorText, strnlen(error.errorText, sizeof(error.errorText)));
    WriteLog(Format(LoadStringResource(IDS_RIP_FILE_FAILED), source.c_str(), unsigned(error.hr), reason.c_str()));
    if (m_skipErrorMessages)
        return IDYES;
    return Ask(Format(LoadStringResource(IDS_RIP_FILE_FAILED_CONTINUE), source.c_str(), unsigned(error.hr), reason.c_str()),
               MB_YESNO | MB_ICONERROR);
}

// The form is idle again before its closing box shows: the button offers a
// new run and a run worked through shows its whole bar.
void CConvertDvdForm2::OnRunEnded(int result)
{
    if (!m_running)
        return;
    // An answer to an error that stopped the run left the files after it out.
    LogLeftOut(false);
    // A log that is offered holds what happened: on the disk, or the box
    // shows it (a disk that refuses the log may say so only at its sync).
    CloseLog(m_errorCount > 0);
    m_madeFolders.Release();
    const std::shared_ptr<VRX::RunControl> run = m_run;
    SetRunning(false);
    if (result == 0 && m_errorCount == 0)
        m_progress.SetPos(100);
    if (m_errorCount > 0 && !m_skipErrorMessages && m_logLost) {
        Ask(LogLostText(), MB_OK | MB_ICONERROR);
    } else if (m_errorCount > 0 && !m_skipErrorMessages) {
        if (Ask(Format(LoadStringResource(IDS_RIP_ERRORS_SHOW_LOG), m_errorCount), MB_YESNO | MB_ICONQUESTION) == IDYES &&
            !run->abandoned)
            ShellOpen(LogPath());
    } else if (m_errorCount == 0 && m_logLost) {
        Ask(LoadStringResource(IDS_RIP_DONE) + "\n" + Format(LoadStringResource(kLogUnwrittenText), LogPath().c_str()),
            MB_OK | MB_ICONWARNING);
    } else if (m_errorCount == 0) {
        Ask(LoadStringResource(IDS_RIP_DONE), MB_OK | MB_ICONINFORMATION);
    }
}

// The errors a log that could not be written would have held, the first
// ones in full.
std::string CConvertDvdForm2::LogLostText() const
{
    constexpr std::size_t kShown = 5;
    std::string text = Format(LoadStringResource(kLogLostText), m_errorCount, LogPath().c_str());
    for (std::size_t i = 0; i < m_logLines.size() && i < kShown; ++i)
        text += "\n" + m_logLines[i];
    if (m_logLines.size() > kShown)
        text += "\n…";
    return text;
}

void CConvertDvdForm2::OnClockTimer()
{
    const int64_t elapsed = NowSeconds() - m_runStart;
    SetPlainLabel(IDC_ELAPSED, RipClockText(elapsed));
    const int percent = m_percentDone;
    if (percent != 0) {
        if (percent != m_percentEstimated || m_estimatedTotal == 0) {
            m_estimatedTotal = elapsed * 100 / percent;
            m_percentEstimated = percent;
        }
        SetPlainLabel(IDC_ESTIMATED, RipRemainingText(m_estimatedTotal - elapsed, percent));
    }
}
