/*
 * Checks how CStringArrayEx and CDWordArrayEx objects pass through a CArchive, byte for byte, and
 * how a reader refuses bad data. ArchiveFile::Store runs a callback on a storing archive and
 * returns the bytes; Load runs one on given bytes, which may also be hand-made or cut short. An
 * archive numbers classes and objects in one sequence from 1 as they first appear and refers back
 * to them by number, and the expected bytes rest on that. Objects read back belong to the test,
 * which must delete each once even if the archive returned it twice.
 */
#include "vrx/StringArrayEx.h"

#include "support/ArchiveFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// A class's first use is the tag 0xFFFF, the schema, the name length and the bare name, with
// 16-bit numbers low byte first. CStringArrayEx has 14 letters, so 0x0E, 0x00; CDWordArrayEx has
// 13, so 0x0D, 0x00.
const std::string kStringClass = Bytes({0xFF, 0xFF, 0x00, 0x00, 0x0E, 0x00}) + "CStringArrayEx";
const std::string kDWordClass = Bytes({0xFF, 0xFF, 0x00, 0x00, 0x0D, 0x00}) + "CDWordArrayEx";

template <typename Array> std::vector<typename std::decay_t<decltype(*std::declval<Array>().begin())>>
Elements(const Array& array)
{
    return {array.begin(), array.end()};
}

// Turns a failed typed read into its cause, or none if nothing was thrown. The pointer is taken by
// reference so that the caller sees whether the read changed it.
int CauseOfReading(CArchive& ar, CStringArrayEx*& target)
{
    try {
        ar >> target;
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return CArchiveException::none;
}

CStringArrayEx Strings(std::initializer_list<std::string> texts)
{
    CStringArrayEx strings;
    for (const std::string& t : texts)
        strings.Add(t);
    return strings;
}

} // namespace

TEST(StringArrayEx, BothArraysComeBackAsNewObjectsOfTheirClass)
{
    ArchiveFile files;
    CStringArrayEx strings = Strings({"uno", "", std::string(300, 'x'), "Música"});
    CDWordArrayEx values;
    for (DWORD v : {0u, 0xFFFFFFFFu, 42u})
        values.Add(v);
    std::string bytes = files.Store([&](CArchive& ar) { ar << &strings << &values; });

    std::unique_ptr<CObject> first, second;
    files.Load(bytes, [&](CArchive& ar) {
        first.reset(ar.ReadObject(nullptr));
        second.reset(ar.ReadObject(nullptr));
    });
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetRuntimeClass(), RUNTIME_CLASS(CStringArrayEx));
    EXPECT_EQ(second->GetRuntimeClass(), RUNTIME_CLASS(CDWordArrayEx));
    EXPECT_EQ(Elements(static_cast<CStringArrayEx&>(*first)), Elements(strings));
    EXPECT_EQ(Elements(static_cast<CDWordArrayEx&>(*second)), Elements(values));
}

TEST(StringArrayEx, StoredObjectHasTheClassRecordThenCountAndTexts)
{
    ArchiveFile files;
    CStringArrayEx strings = Strings({"ab", "c"});
    std::string bytes = files.Store([&](CArchive& ar) { ar << &strings; });
    EXPECT_EQ(bytes, Bytes({0xFF, 0xFF,                   // new class
                            0x00, 0x00,                   // schema 0
                            0x0E, 0x00,                   // name length
                            'C', 'S', 't', 'r', 'i', 'n', 'g', 'A', 'r', 'r', 'a', 'y', 'E', 'x',
                            0x02, 0x00,                   // two elements
                            0x02, 'a', 'b', 0x01, 'c'}));
}

TEST(StringArrayEx, LaterObjectsReferToTheClassAndToObjectsStoredBefore)
{
    ArchiveFile files;
    CStringArrayEx a = Strings({"a"}), b = Strings({"b"});
    CDWordArrayEx c, d;
    std::string bytes = files.Store([&](CArchive& ar) {
        // A known class is written as 0x8000 plus its index, so b starts with 0x8001 and then has
        // its own count and text. A known object is its index alone: the second a is 2, with no
        // contents. Null is 0 and uses up no index. The cast gives the bare nullptr the pointer
        // type that operator<< needs.
        ar << &a << &b << &a << &c << static_cast<const CObject*>(nullptr) << &d;
    });
    // Classes and objects share the indices: class 1, a 2, b 3, class 4, c 5.
    EXPECT_EQ(bytes, kStringClass + Bytes({0x01, 0x00, 0x01, 'a'}) +     // a
                         Bytes({0x01, 0x80, 0x01, 0x00, 0x01, 'b'}) +     // b: class 1 again
                         Bytes({0x02, 0x00}) +                           // a again
                         kDWordClass + Bytes({0x00, 0x00}) +              // c
                         Bytes({0x00, 0x00}) +                           // null
                         Bytes({0x04, 0x80, 0x00, 0x00}));               // d: class 4 again

    std::vector<CObject*> back;
    files.Load(bytes, [&](CArchive& ar) {
        for (int i = 0; i < 6; ++i)
            back.push_back(ar.ReadObject(nullptr));
    });
    EXPECT_EQ(back[2], back[0]);
    EXPECT_EQ(back[4], nullptr);
    EXPECT_EQ(Elements(static_cast<CStringArrayEx&>(*back[1])), Elements(b));
    EXPECT_TRUE(back[5]->IsKindOf(RUNTIME_CLASS(CDWordArrayEx)));
    // The set removes the duplicate, since back[0] and back[2] are one object and deleting it
    // twice would be undefined. Deleting the null entry does nothing.
    for (CObject* o : std::set<CObject*>(back.begin(), back.end()))
        delete o;
}

TEST(StringArrayEx, IndicesFrom0x7FFFTakeTheLongTags)
{
    ArchiveFile files;
    // The count is chosen so that 1 + 0x7FFD = 0x7FFE indices are used up, which makes the next
    // new class or object the first to get 0x7FFF.
    std::vector<CDWordArrayEx> many(0x7FFD); // class 1, objects 2 to 0x7FFE
    CStringArrayEx first = Strings({"f"}), second = Strings({"s"});
    std::string bytes = files.Store([&](CArchive& ar) {
        for (const CDWordArrayEx& v : many)
            ar << &v;
        ar << &first << &second << &first;
    });
    // first's class is 0x7FFF and first 0x8000: both past the short tags.
    std::string tail = kStringClass + Bytes({0x01, 0x00, 0x01, 'f'}) +
                       Bytes({0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80, 0x01, 0x00, 0x01, 's'}) +
                       Bytes({0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00});
    // In a short tag, class 0x7FFF would become 0x8000 + 0x7FFF = 0xFFFF, the mark of a new class.
    // So the tag 0x7FFF announces a 32-bit index instead: second's class is 0x80007FFF, with the
    // top bit marking a class, and the repeated first is 0x00008000. Only the end is compared, as
    // the many empty arrays come before it.
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);

    std::vector<std::unique_ptr<CObject>> loaded;
    CObject* again = nullptr;
    files.Load(bytes, [&](CArchive& ar) {
        for (size_t i = 0; i < many.size() + 2; ++i)
            loaded.emplace_back(ar.ReadObject(nullptr));
        // This read returns an object that loaded already owns, so it stays a raw pointer. In
        // loaded, first is at many.size() and second is last.
        again = ar.ReadObject(RUNTIME_CLASS(CStringArrayEx));
    });
    EXPECT_EQ(again, loaded[many.size()].get());
    EXPECT_EQ(Elements(static_cast<CStringArrayEx&>(*loaded.back())), Elements(second));
}

TEST(StringArrayEx, BrokenClassRecordsAndReferencesGiveAClearError)
{
    // This valid start uses index 1 for the class and 2 for the object, so the two cases built on
    // it can name an index of the wrong kind.
    const std::string validDWords = kDWordClass + Bytes({0x00, 0x00});
    // The text must occur in the exception's message, so an error has to name the offending class,
    // schema, length or index. In the last row the tag 0x7FFF is followed by 0x80000009, which is
    // class 9.
    struct Case {
        const char* name;
        std::string bytes;
        int cause;
        const char* text;
    } cases[] = {
        {"unknown class", Bytes({0xFF, 0xFF, 0x00, 0x00, 0x05, 0x00}) + "CFake" + Bytes({0x00, 0x00}),
         CArchiveException::badClass, "'CFake'"},
        {"other schema", Bytes({0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00}) + "CStringArrayEx" + Bytes({0x00, 0x00}),
         CArchiveException::badSchema, "schema 1"},
        {"class without creation", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0C, 0x00}) + "CStringArray",
         CArchiveException::badClass, "'CStringArray'"},
        {"name too long", Bytes({0xFF, 0xFF, 0x00, 0x00, 0x40, 0x00}) + std::string(64, 'C'),
         CArchiveException::badClass, "64"},
        {"class never stored", Bytes({0x01, 0x80}), CArchiveException::badIndex, "class 1"},
        {"object never stored", Bytes({0x01, 0x00}), CArchiveException::badIndex, "object 1"},
        {"object index names a class", validDWords + Bytes({0x01, 0x00}), CArchiveException::badIndex, "object 1"},
        {"class index names an object", validDWords + Bytes({0x02, 0x80}), CArchiveException::badIndex, "class 2"},
        {"long class tag to nothing", Bytes({0xFF, 0x7F, 0x09, 0x00, 0x00, 0x80}), CArchiveException::badIndex,
         "class 9"},
    };
    ArchiveFile files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<CObject>> loaded;
        files.Load(c.bytes, [&](CArchive& ar) {
            try {
                for (int i = 0; i < 3; ++i)
                    loaded.emplace_back(ar.ReadObject(nullptr));
                ADD_FAILURE() << "no error";
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.m_cause, c.cause);
                EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
            }
        });
    }
}

TEST(StringArrayEx, ObjectOfAnotherClassIsRefusedAndThePointerKept)
{
    ArchiveFile files;
    CDWordArrayEx values;
    std::string newObject = files.Store([&](CArchive& ar) { ar << &values; });
    std::string reference = files.Store([&](CArchive& ar) { ar << &values << &values; });
    CStringArrayEx strings;
    CStringArrayEx* kept = &strings;
    files.Load(newObject, [&](CArchive& ar) { EXPECT_EQ(CauseOfReading(ar, kept), CArchiveException::badClass); });
    std::unique_ptr<CObject> first;
    // Here the second object is stored as a bare index with no class record beside it, so the
    // class check has to look at the object already loaded. The first read accepts any class and
    // therefore succeeds.
    files.Load(reference, [&](CArchive& ar) {
        first.reset(ar.ReadObject(nullptr));
        EXPECT_EQ(CauseOfReading(ar, kept), CArchiveException::badClass);
    });
    EXPECT_EQ(kept, &strings);
}

TEST(StringArrayEx, TypedReadGivesTheArray)
{
    ArchiveFile files;
    CStringArrayEx strings = Strings({"s"});
    std::string bytes = files.Store([&](CArchive& ar) { ar << &strings; });
    CStringArrayEx* read = nullptr;
    files.Load(bytes, [&](CArchive& ar) { ar >> read; });
    std::unique_ptr<CStringArrayEx> owned(read);
    ASSERT_TRUE(owned);
    EXPECT_EQ(Elements(*owned), Elements(strings));
}

TEST(StringArrayEx, EveryCutOfAFileGivesEndOfFile)
{
    ArchiveFile files;
    CStringArrayEx strings = Strings({"a", std::string(300, 'b')});
    CDWordArrayEx values;
    values.Add(5);
    std::string bytes = files.Store([&](CArchive& ar) { ar << &strings << &strings << &values; });
    // The full length is left out, because it would load without an error. The cuts fall inside
    // tags, names, counts, the long text and the DWORD.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::vector<std::unique_ptr<CObject>> loaded;
        files.Load(bytes.substr(0, cut), [&](CArchive& ar) {
            try {
                loaded.emplace_back(ar.ReadObject(nullptr));
                // The result is dropped on purpose: loaded already owns this object, and a second
                // unique_ptr would delete it again.
                ar.ReadObject(nullptr); // the same object again
                loaded.emplace_back(ar.ReadObject(nullptr));
                ADD_FAILURE() << "no error";
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
            }
        });
    }
}

TEST(StringArrayEx, CopyConstructorCopiesEveryElement)
{
    CStringArrayEx original = Strings({"x", "y"});
    CStringArrayEx copy(original);
    // Changing the original after the copy shows that the copy holds its own elements.
    original.SetAt(0, "changed");
    EXPECT_EQ(Elements(copy), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(copy.GetRuntimeClass(), RUNTIME_CLASS(CStringArrayEx));
}
