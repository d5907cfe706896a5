/*
 * Pins down the byte format that CArchive writes and reads, and the cause it reports when
 * something fails. Most tests run a lambda through ArchiveFile: Store hands it a storing archive
 * and returns the bytes, which are compared with a literal, and Load feeds bytes to a loading
 * archive whose results are checked inside the lambda. Because the expected bytes are spelled out,
 * a change made alike to writer and reader still shows. The last test leaves archives aside and
 * checks only the index limits of the arrays.
 */
#include "platform/win/Archive.h"
#include "platform/win/Collections.h"
#include "support/ArchiveFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Turns a thrown CArchiveException into its cause, so that a test can compare it as a plain
// number. A call that throws nothing gives none; an exception of another type is not caught here
// and fails the test.
template <typename Fn> int CauseOf(Fn fn)
{
    try {
        fn();
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return CArchiveException::none;
}

} // namespace

TEST(Archive, NumbersAreLittleEndianInTheirOwnSize)
{
    ArchiveFile files;
    std::string bytes = files.Store([](CArchive& ar) {
        ar << BYTE(0x12) << WORD(0x3456) << DWORD(0x789ABCDE) << LONG(-2) << int(-3) << double(1.5)
           << LONGLONG(-0x0102030405060708) << float(-2.0f);
    });
    // WORD 0x3456 becomes 56 34 and LONG -2 becomes FE FF FF FF. The double 1.5 is
    // 0x3FF8000000000000, so six zero bytes come before F8 3F, and the float -2.0 is 0xC0000000,
    // which ends in C0.
    EXPECT_EQ(bytes, Bytes({0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 0xFE, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF,
                            0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0xF8, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0, 0, 0,
                            0xC0}));

    // Small buffers make every value cross a buffer boundary.
    files.Load(
        bytes,
        [](CArchive& ar) {
            BYTE b;
            WORD w;
            DWORD dw;
            LONG l;
            int i;
            double d;
            LONGLONG ll;
            float f;
            // The bytes carry no type marks, so the values must be read in the order and with the
            // types they were written.
            ar >> b >> w >> dw >> l >> i >> d >> ll >> f;
            EXPECT_EQ(b, 0x12);
            EXPECT_EQ(w, 0x3456);
            EXPECT_EQ(dw, 0x789ABCDEu);
            EXPECT_EQ(l, -2);
            EXPECT_EQ(i, -3);
            EXPECT_EQ(d, 1.5);
            EXPECT_EQ(ll, -0x0102030405060708);
            EXPECT_EQ(f, -2.0f);
        },
        3);
}

TEST(Archive, TextLengthPrefixAtEachBoundary)
{
    // A length up to 254 takes one byte. From 255 on, FF announces a WORD, and from 65534 on, FF
    // FF FF announces a DWORD: 70000 is 0x00011170 and is written 70 11 01 00. 65534 cannot use
    // the WORD form, since FF FE FF is the mark of wide text.
    struct Case {
        size_t length;
        std::string prefix;
    } cases[] = {
        {0, Bytes({0x00})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {65533, Bytes({0xFF, 0xFD, 0xFF})},
        {65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    ArchiveFile files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // A last character that differs from the rest shows a text that came back cut or shifted.
        if (!text.empty())
            text.back() = 'y';
        // The byte 0x5A, the letter Z, follows the text so that the load proves the reader took
        // exactly the text's bytes and no more.
        std::string bytes = files.Store([&](CArchive& ar) { ar << text << BYTE(0x5A); }, 1000);
        EXPECT_EQ(bytes, c.prefix + text + "Z");
        files.Load(bytes, [&](CArchive& ar) {
            std::string back;
            BYTE after;
            ar >> back >> after;
            EXPECT_EQ(back, text);
            EXPECT_EQ(after, 0x5A);
        });
    }
}

TEST(Archive, NonAsciiTextIsStoredAsItsUtf8Bytes)
{
    ArchiveFile files;
    std::string text = "Mi Música";
    std::string bytes = files.Store([&](CArchive& ar) { ar << text; });
    // The prefix counts bytes, not characters: the nine characters take 10 bytes because the
    // accented one needs two in UTF-8.
    EXPECT_EQ(bytes, Bytes({10}) + text);
    files.Load(bytes, [&](CArchive& ar) {
        std::string back;
        ar >> back;
        EXPECT_EQ(back, text);
    });
}

TEST(Archive, WideFormTextIsReadAsUtf8)
{
    ArchiveFile files;
    // FF FE FF marks wide text, 03 counts its 16-bit units, and each unit is little-endian: F1 00
    // is U+00F1, which comes back as two UTF-8 bytes.
    files.Load(Bytes({0xFF, 0xFE, 0xFF, 0x03, 'a', 0x00, 0xF1, 0x00, 'b', 0x00}), [](CArchive& ar) {
        std::string text;
        ar >> text;
        EXPECT_EQ(text, "añb");
    });
}

TEST(Archive, CountsTakeAWordBelow0xFFFF)
{
    ArchiveFile files;
    std::string bytes = files.Store([](CArchive& ar) {
        ar.WriteCount(0xFFFE);
        ar.WriteCount(0xFFFF);
    });
    // 0xFFFE still fits the WORD form. 0xFFFF is the mark for a longer count, so it is written as
    // that mark followed by the DWORD FF FF 00 00.
    EXPECT_EQ(bytes, Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
    files.Load(bytes, [](CArchive& ar) {
        EXPECT_EQ(ar.ReadCount(), 0xFFFEu);
        EXPECT_EQ(ar.ReadCount(), 0xFFFFu);
    });
}

TEST(Archive, WrongDirectionAndUseAfterCloseAreRefused)
{
    ArchiveFile files;
    files.Store([](CArchive& ar) {
        BYTE b = 0;
        EXPECT_EQ(CauseOf([&] { ar >> b; }), CArchiveException::writeOnly);
        ar.Close();
        // After Close the archive answers with genericException, not with the cause for a wrong
        // direction.
        EXPECT_EQ(CauseOf([&] { ar << b; }), CArchiveException::genericException);
    });
    files.Load("x", [](CArchive& ar) {
        EXPECT_EQ(CauseOf([&] { ar << BYTE(1); }), CArchiveException::readOnly);
    });
}

TEST(Archive, WriteErrorIsThrownWithTheSystemError)
{
    // On Linux /dev/full can be opened, but each write to it fails with ENOSPC.
    int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    CArchive ar(fd, CArchive::store);
    // This line stands outside the try block: the four bytes are expected to wait in the buffer,
    // so the error comes only when Close writes them out.
    ar << DWORD(1);
    try {
        ar.Close();
        ADD_FAILURE() << "no error";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::genericException);
        EXPECT_EQ(e.m_osError, ENOSPC);
    }
    ::close(fd);
}

TEST(Archive, BrokenArrayLoadLeavesTheArrayAsItWas)
{
    // Each stream ends at another point: within the count, between elements or within a text. The
    // two huge cases announce 4294967295 elements and a text of 2147483647 bytes with nothing
    // behind them, and must still end as endOfFile.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"count cut", Bytes({0x03})},
        {"elements missing", Bytes({0x03, 0x00, 0x01, 'a', 0x01, 'b'})},
        {"text cut", Bytes({0x01, 0x00, 0x05, 'a', 'b'})},
        {"huge count, no data", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"huge text, no data", Bytes({0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
    };
    ArchiveFile files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStringArray strings;
        // The element put in beforehand shows whether a failed load emptied the array or left some
        // of the loaded elements in it.
        strings.Add("keep");
        files.Load(c.bytes, [&](CArchive& ar) {
            EXPECT_EQ(CauseOf([&] { strings.Serialize(ar); }), CArchiveException::endOfFile);
        });
        ASSERT_EQ(strings.GetSize(), 1);
        EXPECT_EQ(strings[0], "keep");
    }
}

TEST(Archive, ArraysStoreTheCountThenTheElements)
{
    ArchiveFile files;
    CStringArray strings;
    strings.Add("ab");
    strings.Add("");
    CDWordArray values;
    values.Add(0x01020304);
    std::string bytes = files.Store([&](CArchive& ar) {
        strings.Serialize(ar);
        values.Serialize(ar);
    });
    // 02 00 counts the strings, 02 a b and 00 are the two texts, 01 00 counts the numbers, and 04
    // 03 02 01 is 0x01020304.
    EXPECT_EQ(bytes, Bytes({0x02, 0x00, 0x02, 'a', 'b', 0x00, 0x01, 0x00, 0x04, 0x03, 0x02, 0x01}));
    CStringArray stringsBack;
    CDWordArray valuesBack;
    files.Load(bytes, [&](CArchive& ar) {
        stringsBack.Serialize(ar);
        valuesBack.Serialize(ar);
    });
    // The parentheses around the expected vector keep the comma in its braces from splitting the
    // macro's arguments.
    EXPECT_EQ(std::vector<std::string>(stringsBack.begin(), stringsBack.end()),
              (std::vector<std::string>{"ab", ""}));
    EXPECT_EQ(std::vector<DWORD>(valuesBack.begin(), valuesBack.end()), std::vector<DWORD>{0x01020304});
}

TEST(Archive, ObjectOfAClassWithoutSerialInfoIsRefusedBeforeAnythingIsWritten)
{
    ArchiveFile files;
    CStringArray plain;
    std::string bytes = files.Store([&](CArchive& ar) {
        EXPECT_EQ(CauseOf([&] { ar << &plain; }), CArchiveException::badClass);
    });
    // A count or class mark written before the check would be left in the file and show up here.
    EXPECT_EQ(bytes, "");
}

TEST(Collections, IndexOutsideTheArrayThrows)
{
    CDWordArray values;
    values.Add(7);
    // With one element only index 0 is valid, so 1 is the first index past the end, and -1 tests
    // the lower limit.
    EXPECT_THROW(values.GetAt(1), std::out_of_range);
    EXPECT_THROW(values.SetAt(-1, 0), std::out_of_range);
    values.SetAt(0, 8);
    EXPECT_EQ(values[0], 8u);
}
