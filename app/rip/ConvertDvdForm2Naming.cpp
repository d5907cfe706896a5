/*
 * Fills the ripping form's tree with one group per title and turns clicks and edits in it into
 * ticks, locked rows and a preview. BuildTree records the source and the texts it shows; FillNames
 * later uses that record to replace texts nobody has edited. Tree messages enter at OnTreeMessage,
 * and clicks on titles or chapters end in SetPreview, after which OnPreviewTimer opens the item in
 * the player. Titles are addressed by position, so tree order, m_shownTexts and source.titles must
 * stay in step.
 */
#include "app/rip/ConvertDvdForm2.h"

#include "app/rip/CheckBoxGroupCustom.h"
#include "app/rip/CheckBoxPropCustom.h"
#include "app/rip/ConvertDvdForm2Items.h"
#include "app/rip/EditPropCustom.h"
#include "app/rip/PropertyMessages.h"
#include "app/rip/RipNaming.h"
#include "medialib/DSLibSourceType.h"
#include "platform/win/Utf8Text.h"

#include <ctime>
#include <string>

using namespace ripform;

namespace {

// In the order of the tag indices: MakeTitleGroup pairs the label and the text with the same i.
constexpr UINT kTagNameIds[] = {132, 134, 136, 138, 140};

int CurrentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

} // namespace

void CConvertDvdForm2::BuildTree(const CConvertInfoOld& source)
{
    if (!m_tree)
        return;
    m_tree->RemoveAll();
    m_shownKind = source.sourceKind;
    m_shownPath = source.sourcePath;
    m_hasSource = true;
    m_shownTexts.clear();
    std::size_t longest = 0;
    for (std::size_t t = 0; t < source.titles.size(); ++t) {
        m_shownTexts.push_back(TextsOf(source, t));
        m_tree->AddProperty(MakeTitleGroup(source, t, m_shownTexts.back()), FALSE);
        // The strict comparison keeps the first of equal lengths: for 300, 5400 and 5400, longest
        // goes from 0 to 1 and stays there.
        if (source.titles[t].duration > source.titles[longest].duration)
            longest = t;
    }
    if (!source.titles.empty()) {
        auto* group = static_cast<CCheckBoxGroupCustom*>(m_tree->GetProperty(static_cast<int>(longest)));
        group->Expand(TRUE);
        group->m_bChecked = TRUE;
        CBCGProp* chapters = ChapterGroupOf(*group);
        for (int c = 0; chapters && c < chapters->GetSubItemsCount(); ++c)
            static_cast<CCheckBoxPropCustom*>(chapters->GetSubItem(c))->m_bChecked = TRUE;
    }
    m_tree->AdjustLayout();
    m_tree->Invalidate();
    ShowDriveNotice();
}

void CConvertDvdForm2::ClearTree()
{
    if (m_tree)
        m_tree->RemoveAll();
    m_shownTexts.clear();
    // This also cancels a preview request still waiting on its timer, because OnPreviewTimer
    // checks the flag before opening anything.
    m_hasSource = false;
    m_preview.Stop();
    ShowDriveNotice();
    Invalidate();
}

int CConvertDvdForm2::TagLimit() const
{
    const int most = CDSLibDvdAudioEncoder::kTagValueCharacters;
    // A limit of zero or less counts as none, and a larger one is capped at what the encoder's
    // tags hold.
    return m_tagLimit > 0 && m_tagLimit < most ? m_tagLimit : most;
}

// What the items of a title show: texts longer than a tag holds are cut as
// the file would cut them.
CConvertDvdForm2::ShownTexts CConvertDvdForm2::TextsOf(const CConvertInfoOld& source, std::size_t t) const
{
    const std::string label = m_discLabel.empty() ? std::string("DVDAUDIO") : m_discLabel;
    const bool named = source.named != 0;
    auto tag = [&](const std::string& text) { return CutUtf8Characters(text, std::size_t(TagLimit())); };
    ShownTexts texts;
    texts.tags[kTitleTag] = tag(label);
    texts.tags[kArtistTag] = named ? tag(source.artist) : std::string();
    texts.tags[kAlbumTag] = named ? tag(source.album) : std::string();
    texts.tags[kYearTag] = std::to_string(named ? source.year : CurrentYear());
    texts.tags[kCommentTag] = named ? tag(source.comment) : std::string();
    for (const ConvertChapterInfo& chapter : source.titles[t].chapters)
        texts.chapters.push_back(tag(chapter.name.empty() ? label : chapter.name));
    return texts;
}

// Brings names that arrive after the tree was built into it without losing the user's edits.
// Nothing happens if the tree shows another source path by then.
void CConvertDvdForm2::FillNames(const CConvertInfoOld& source)
{
    if (!m_tree || source.sourcePath != m_shownPath)
        return;
    auto fill = [](CBCGProp* item, std::string& shown, const std::string& fresh) {
        // Replaced only while the item still holds the text last put there: a row showing DVDAUDIO
        // takes the new name, one changed to "Live" keeps it. Updating shown lets a later call
        // replace the text again.
        if (item && item->GetValue() == shown) {
            item->SetValue(fresh);
            shown = fresh;
        }
    };
    for (std::size_t t = 0; t < m_shownTexts.size() && t < source.titles.size(); ++t) {
        CBCGProp* group = m_tree->GetProperty(static_cast<int>(t));
        CBCGProp* description = group ? group->GetSubItem(kDescriptionGroup) : nullptr;
        CBCGProp* chapters = group ? ChapterGroupOf(*group) : nullptr;
        if (!description || !chapters)
            continue;
        ShownTexts& shown = m_shownTexts[t];
        const ShownTexts fresh = TextsOf(source, t);
        for (int i = 0; i < 5; ++i)
            fill(description->GetSubItem(i), shown.tags[i], fresh.tags[i]);
        for (std::size_t c = 0; c < shown.chapters.size() && c < fresh.chapters.size(); ++c)
            fill(chapters->GetSubItem(static_cast<int>(c)), shown.chapters[c], fresh.chapters[c]);
    }
    m_tree->Invalidate();
}

// The order of the AddSubItem calls is a contract: pattern, split, stream, description, chapters.
// Other methods fetch these rows by fixed positions such as kStreamItem and kDescriptionGroup, so
// a row inserted between them would shift what they read.
CCheckBoxGroupCustom* CConvertDvdForm2::MakeTitleGroup(const CConvertInfoOld& source, std::size_t t,
                                                       const ShownTexts& texts)
{
    const ConvertTitleInfo& title = source.titles[t];
    auto* group = new CCheckBoxGroupCustom(Format(LoadStringResource(IDS_RIP_TITLE), int(t + 1), Duration(title.duration).c_str()),
                                           t, FALSE, this);
    group->SetTimes(title.start, title.end);
    group->AllowEdit(TRUE);
    group->Expand(FALSE);

    auto* pattern = new CBCGProp(LoadStringResource(IDS_RIP_FILE_NAME), LoadStringResource(kRipPatternIds[m_patternIndex]));
    for (UINT id : kRipPatternIds)
        pattern->AddOption(LoadStringResource(id));
    pattern->AllowEdit(FALSE);
    group->AddSubItem(pattern);

    // The row's data holds the title in the low 16 bits and the kind above them, which
    // OnValueChanged splits again: title 2 is stored as 2 + kSplitKind * 65536. The title index
    // has to stay below 65536.
    auto* split = new CBCGProp(LoadStringResource(IDS_RIP_SPLIT), LoadStringResource(IDS_RIP_SPLIT_BY_CHAPTER), "", t + (kSplitKind << 16));
    split->AddOption(LoadStringResource(IDS_RIP_SPLIT_BY_PROGRAMME));
    split->AddOption(LoadStringResource(IDS_RIP_SPLIT_BY_CHAPTER));
    split->AllowEdit(FALSE);
    group->AddSubItem(split);

    auto streamText = [&](std::size_t s) {
        // A stream without an id is shown with 0; on a DVD, MakeFile leaves out items whose stream
        // id is not above zero.
        const int id = s < title.streamIds.size() ? title.streamIds[s] : 0;
        return Format(LoadStringResource(IDS_RIP_STREAM), title.streamNames[s].c_str(), unsigned(id));
    };
    auto* stream = new CBCGProp(LoadStringResource(IDS_RIP_LANGUAGE), title.streamNames.empty() ? std::string() : streamText(0),
                                "", t + (kStreamKind << 16));
    for (std::size_t s = 0; s < title.streamNames.size(); ++s)
        stream->AddOption(streamText(s));
    stream->AllowEdit(FALSE);
    group->AddSubItem(stream);

    auto* description = new CBCGProp(LoadStringResource(IDS_RIP_FILE_DESCRIPTION), 0, FALSE);
    description->Expand(FALSE);
    for (int i = 0; i < 5; ++i) {
        const std::string name = LoadStringResource(kTagNameIds[i]);
        description->AddSubItem(i == kYearTag ? new CBCGProp(name, texts.tags[i], "", 0, "DDDD", "____")
                                              : new CEditPropCustom(TagLimit(), name, texts.tags[i]));
    }
    // A new title starts split by chapter, where each file takes its title tag from the chapter's
    // row. This field stays locked until OnValueChanged sees the split set to programme.
    description->GetSubItem(kTitleTag)->Enable(FALSE);
    description->GetSubItem(kTitleTag)->AllowEdit(FALSE);
    group->AddSubItem(description);

    auto* chapters = new CBCGProp(LoadStringResource(IDS_RIP_CHAPTERS), 0, FALSE);
    for (std::size_t c = 0; c < title.chapters.size(); ++c) {
        const ConvertChapterInfo& chapter = title.chapters[c];
        auto* item = new CCheckBoxPropCustom(Format(" %02d.  (%s)", int(c + 1), Duration(chapter.end - chapter.start).c_str()),
                                             texts.chapters[c], FALSE, this);
        item->SetMaxLength(TagLimit());
        // The index from 0, which OnChapterClicked passes to the preview; the label counts from 1.
        item->SetData(c);
        item->SetTimes(chapter.start, chapter.end);
        chapters->AddSubItem(item);
    }
    group->AddSubItem(chapters);
    return group;
}

void CConvertDvdForm2::OnTreeMessage(WPARAM code, CBCGProp* item)
{
    // These commands concern the whole tree, so they come before the null check on item. During a
    // run they are swallowed without changing a tick.
    if (code == ID_RIP_SELECT_ALL_TITLES || code == ID_RIP_DESELECT_ALL_TITLES) {
        if (!m_running)
            SelectAll(code == ID_RIP_SELECT_ALL_TITLES);
        return;
    }
    if (!item)
        return;
    if (code == kRipPropertyChanged)
        OnValueChanged(item);
    else if (code == kRipItemNameClicked)
        OnChapterClicked(item);
    else if (code == kRipGroupNameClicked)
        OnTitleClicked(item);
}

void CConvertDvdForm2::OnValueChanged(CBCGProp* item)
{
    const DWORD_PTR kind = item->GetData() >> 16;
    const int title = static_cast<int>(item->GetData() & 0xFFFF);
    CBCGProp* group = m_tree->GetProperty(title);
    // Chapter rows hold just their index, so an edit of index 3 decodes to title 3 and kind 0. Its
    // parent is the chapters group, not the title, so it is turned away here.
    if (!group || item->GetParent() != group)
        return;
    const std::string& value = item->GetValue();
    const bool programme = value == LoadStringResource(IDS_RIP_SPLIT_BY_PROGRAMME);
    // The mode is recognised by the displayed text, and any other value changes nothing. By
    // programme the title becomes one file, so its title tag opens for editing and the chapter
    // rows lock; by chapter it is the reverse.
    if (kind == kSplitKind && (programme || value == LoadStringResource(IDS_RIP_SPLIT_BY_CHAPTER))) {
        CBCGProp* description = group->GetSubItem(kDescriptionGroup);
        CBCGProp* titleTag = description ? description->GetSubItem(kTitleTag) : nullptr;
        if (titleTag) {
            titleTag->Enable(programme);
            titleTag->AllowEdit(programme);
        }
        CBCGProp* chapters = ChapterGroupOf(*group);
        for (int c = 0; chapters && c < chapters->GetSubItemsCount(); ++c) {
            chapters->GetSubItem(c)->Enable(!programme);
            chapters->GetSubItem(c)->AllowEdit(!programme);
        }
        if (chapters) {
            chapters->Enable(!programme);
            chapters->AllowEdit(!programme);
        }
        m_tree->Invalidate();
    } else if (kind == kStreamKind && title == m_titleInPreview) {
        // Only the title already opened in the player switches at once; for the others SetPreview
        // reads the stream row at the next click.
        m_previewStreamId = RipStreamId(value);
        m_preview.SelectAudioStream(m_previewStreamId);
    }
}

void CConvertDvdForm2::OnChapterClicked(CBCGProp* item)
{
    CBCGProp* chapters = item->GetParent();
    auto* group = chapters ? dynamic_cast<CCheckBoxGroupCustom*>(chapters->GetParent()) : nullptr;
    if (!group)
        return;
    // The title stays ticked while at least one chapter is: ticks 0, 1, 0 keep it, 0, 0, 0 clear
    // it.
    bool any = false;
    for (int c = 0; c < chapters->GetSubItemsCount(); ++c)
        any = any || static_cast<CCheckBoxPropCustom*>(chapters->GetSubItem(c))->m_bChecked;
    group->m_bChecked = any ? TRUE : FALSE;
    group->Redraw();
    SetPreview(group, static_cast<int>(item->GetData()));
}

void CConvertDvdForm2::OnTitleClicked(CBCGProp* item)
{
    auto* group = dynamic_cast<CCheckBoxGroupCustom*>(item);
    if (!group)
        return;
    // By programme the chapters make no files of their own, so their ticks are left as they were.
    if (!IsProgramme(*group)) {
        CBCGProp* chapters = ChapterGroupOf(*group);
        for (int c = 0; chapters && c < chapters->GetSubItemsCount(); ++c) {
            static_cast<CCheckBoxPropCustom*>(chapters->GetSubItem(c))->m_bChecked = group->m_bChecked;
            chapters->GetSubItem(c)->Redraw();
        }
    }
    SetPreview(group, -1);
}

// Records what to play and leaves the opening to the timer 100 ms later. Another click before it
// fires overwrites the request, so the last one wins.
void CConvertDvdForm2::SetPreview(CBCGProp* group, int chapter)
{
    m_previewTitle = static_cast<int>(group->GetData());
    m_previewChapter = chapter;
    const CBCGProp* stream = group->GetSubItem(kStreamItem);
    m_previewStreamId = stream ? RipStreamId(stream->GetValue()) : 0;
    SetTimer(kPreviewTimer, 100);
}

void CConvertDvdForm2::OnPreviewTimer()
{
    // A window timer repeats until it is killed; this makes it fire once per request.
    KillTimer(kPreviewTimer);
    if (!m_hasSource || m_previewTitle < 0)
        return;
    // Set here and not in SetPreview, so that OnValueChanged compares with the title handed to the
    // player, not one still waiting.
    m_titleInPreview = m_previewTitle;
    // The kind before the item: it names a CD's item a track.
    m_preview.m_discSourceKind = m_shownKind == SOURCETYPE_AudioCD ? SOURCETYPE_AudioCD : GUID_NULL;
    m_preview.OpenDiscItem(m_previewChapter, m_shownPath, m_previewTitle);
    m_preview.SelectAudioStream(m_previewStreamId);
}

void CConvertDvdForm2::SelectAll(bool tick)
{
    for (int t = 0; t < m_tree->GetPropertyCount(); ++t) {
        auto* group = static_cast<CCheckBoxGroupCustom*>(m_tree->GetProperty(t));
        group->m_bChecked = tick ? TRUE : FALSE;
        // Titles not split by chapter keep their chapter ticks.
        CBCGProp* chapters = IsByChapter(*group) ? ChapterGroupOf(*group) : nullptr;
        for (int c = 0; chapters && c < chapters->GetSubItemsCount(); ++c)
            static_cast<CCheckBoxPropCustom*>(chapters->GetSubItem(c))->m_bChecked = tick ? TRUE : FALSE;
    }
    m_tree->Invalidate();
}
