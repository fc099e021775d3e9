// The recent files list as a value: adding, the limit, one entry per file,
// what the settings hold, the names a menu shows.
#include "platform/recentfiles.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Lets the case tables hold plain literals. They are read as UTF-8, which the Turkish letters, the
// ellipsis and the emoji in them need.
QStringList Strings(const std::vector<const char*>& texts)
{
    QStringList strings;
    for (const char* text : texts)
        strings << QString::fromUtf8(text);
    return strings;
}

// Gives every test a new temporary folder, removed with the fixture, and turns names into paths
// and back so that expectations need not know where that folder is.
class RecentList : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // cleanPath only works on the text: it drops "." and "..", but does not follow links.
    QString Path(const QString& name) const { return QDir::cleanPath(dir.filePath(name)); }
    QString Make(const QString& name) const
    {
        QFile file(Path(name));
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return Path(name);
    }
    // The entries as names inside the folder.
    QStringList Names(const RecentFiles& list) const
    {
        // An entry for f3.txt in the temporary folder comes back as "f3.txt", in the order of the
        // list.
        QStringList names;
        for (const QString& path : list.Paths())
            names << QDir(dir.path()).relativeFilePath(path);
        return names;
    }
};

struct Step {
    // Add and Remove act on the list; Delete removes the file from the disk and leaves the list
    // alone.
    enum { Add, Remove, Delete } what;
    const char* name; // inside the folder; may be spelled through "./", "..", a link
};

struct ListCase {
    const char* name;
    std::vector<Step> steps;
    // The names left at the end, newest first.
    std::vector<const char*> expected;
};

// RecentList is already a test class, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class RecentListSteps : public RecentList, public ::testing::WithParamInterface<ListCase> { };

TEST_P(RecentListSteps, KeepTheNewestOncePerFile)
{
    // The folder has to exist so that spellings such as "alt/../f1.txt" can also be resolved on
    // the disk.
    QDir(dir.path()).mkdir(QStringLiteral("alt"));
    // Nine files, one more than the eight entries the list is expected to keep.
    for (int i = 1; i <= 9; ++i)
        Make(QStringLiteral("f%1.txt").arg(i));
    // bag.txt is a link to f1.txt: a different name for the same file.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("f1.txt")), Path(QStringLiteral("bag.txt"))));
    RecentFiles list;
    for (const Step& step : GetParam().steps) {
        // Not cleaned with Path(), so the list receives the spelling exactly as the case gives it.
        const QString path = dir.filePath(QString::fromUtf8(step.name));
        switch (step.what) {
        case Step::Add:
            list.Add(path);
            break;
        case Step::Remove:
            list.Remove(path);
            break;
        case Step::Delete:
            ASSERT_TRUE(QFile::remove(path));
            break;
        }
    }
    EXPECT_EQ(Names(list), Strings(GetParam().expected));
    EXPECT_LE(list.Paths().size(), RecentFiles::kLimit);
}

using S = Step;
// In "SpellingsOfOneFileAreOneEntry", adding "./alt/../f1.txt" moves f1.txt to the front, and
// adding the link bag.txt then replaces that entry, leaving bag.txt and f2.txt: the newest
// spelling is the one shown. In "AFileGoneStillCountsOnce", f3.txt no longer exists when it is
// added again as "./f3.txt", so it must be recognised without help from the disk.
INSTANTIATE_TEST_SUITE_P(RecentFiles, RecentListSteps,
    ::testing::Values(ListCase { "NewestFirst",
                          { { S::Add, "f1.txt" }, { S::Add, "f2.txt" }, { S::Add, "f3.txt" } },
                          { "f3.txt", "f2.txt", "f1.txt" } },
        ListCase { "AddedAgainMovesToTheFront",
            { { S::Add, "f1.txt" }, { S::Add, "f2.txt" }, { S::Add, "f3.txt" },
                { S::Add, "f1.txt" } },
            { "f1.txt", "f3.txt", "f2.txt" } },
        ListCase { "TheNinthDropsTheOldest",
            { { S::Add, "f1.txt" }, { S::Add, "f2.txt" }, { S::Add, "f3.txt" },
                { S::Add, "f4.txt" }, { S::Add, "f5.txt" }, { S::Add, "f6.txt" },
                { S::Add, "f7.txt" }, { S::Add, "f8.txt" }, { S::Add, "f9.txt" } },
            { "f9.txt", "f8.txt", "f7.txt", "f6.txt", "f5.txt", "f4.txt", "f3.txt", "f2.txt" } },
        ListCase { "AddedAgainWhenFullDropsNone",
            { { S::Add, "f1.txt" }, { S::Add, "f2.txt" }, { S::Add, "f3.txt" },
                { S::Add, "f4.txt" }, { S::Add, "f5.txt" }, { S::Add, "f6.txt" },
                { S::Add, "f7.txt" }, { S::Add, "f8.txt" }, { S::Add, "f1.txt" } },
            { "f1.txt", "f8.txt", "f7.txt", "f6.txt", "f5.txt", "f4.txt", "f3.txt", "f2.txt" } },
        ListCase { "SpellingsOfOneFileAreOneEntry",
            { { S::Add, "f1.txt" }, { S::Add, "f2.txt" }, { S::Add, "./alt/../f1.txt" },
                { S::Add, "bag.txt" } },
            { "bag.txt", "f2.txt" } },
        ListCase { "RemovedByAnySpelling",
            { { S::Add, "f1.txt" }, { S::Add, "f2.txt" }, { S::Remove, "alt/../bag.txt" } },
            { "f2.txt" } },
        ListCase { "AMissingFileIsRemoved",
            { { S::Add, "f1.txt" }, { S::Add, "f2.txt" }, { S::Delete, "f2.txt" },
                { S::Remove, "f2.txt" } },
            { "f1.txt" } },
        ListCase { "AFileGoneStillCountsOnce",
            { { S::Add, "f3.txt" }, { S::Delete, "f3.txt" }, { S::Add, "f1.txt" },
                { S::Add, "./f3.txt" } },
            { "f3.txt", "f1.txt" } },
        ListCase { "RemovingWhatIsNotThereChangesNothing",
            { { S::Add, "f1.txt" }, { S::Remove, "f2.txt" } }, { "f1.txt" } }),
    [](const auto& info) { return std::string(info.param.name); });

// What the settings file holds, written by hand or by another program.
struct StoredCase {
    const char* name;
    // A function and not fixed bytes, because the paths must lie in the temporary folder, which is
    // known only when the test runs. Lambdas without captures convert to this pointer.
    QByteArray (*contents)(const QString& folder);
    std::vector<const char*> expected; // names inside the folder
};

// Gives a line such as files="/folder/a.txt", "/folder/b.txt". Nothing is escaped, so names passed
// here must not contain quotes or backslashes.
QByteArray Entries(const QString& folder, const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted << QLatin1Char('"') + folder + QLatin1Char('/') + name + QLatin1Char('"');
    return "[RecentFiles]\nfiles=" + quoted.join(QStringLiteral(", ")).toUtf8() + "\n";
}

class StoredList : public RecentList, public ::testing::WithParamInterface<StoredCase> { };

TEST_P(StoredList, IsTakenAsUntrusted)
{
    const QString file = dir.filePath(QStringLiteral("ayarlar.conf"));
    {
        // The inner block closes the file, and so writes it out, before QSettings reads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(GetParam().contents(QDir::cleanPath(dir.path())));
    }
    const QSettings settings(file, QSettings::IniFormat);
    RecentFiles list;
    list.Load(settings);
    EXPECT_EQ(Names(list), Strings(GetParam().expected));
}

// Whatever the file holds, loading must end with a usable list, if need be an empty one. Of a
// thousand entries the first eight stay, as the stored order is newest first.
INSTANTIATE_TEST_SUITE_P(RecentFiles, StoredList,
    ::testing::Values(StoredCase { "Nothing", [](const QString&) { return QByteArray(); }, {} },
        StoredCase { "Garbage",
            [](const QString&) {
                // The same bytes on every run. As 7919 is odd, i * 7919 goes through all 256 byte
                // values before it repeats, which happens 16 times in 4096 bytes.
                QByteArray bytes;
                for (int i = 0; i < 4096; ++i)
                    bytes += char((i * 7919) % 256);
                return bytes;
            },
            {} },
        StoredCase { "AThousandEntries",
            [](const QString& folder) {
                QStringList names;
                for (int i = 0; i < 1000; ++i)
                    names << QStringLiteral("d%1.txt").arg(i);
                return Entries(folder, names);
            },
            { "d0.txt", "d1.txt", "d2.txt", "d3.txt", "d4.txt", "d5.txt", "d6.txt", "d7.txt" } },
        StoredCase { "VeryLongPathsAreSkipped",
            [](const QString& folder) {
                // The short name lies between the two long ones, so it is found only if an entry
                // that is too long is skipped and does not end the reading.
                return Entries(folder,
                    { QString(5000, QLatin1Char('u')), QStringLiteral("kisa.txt"),
                        QString(100000, QLatin1Char('v')) });
            },
            { "kisa.txt" } },
        StoredCase { "RelativeEmptyAndRepeatedAreSkipped",
            [](const QString& folder) {
                // In order: a relative path, an empty one, a.txt, a.txt again spelled with "/./",
                // and b.txt. Only the third and the last may stay.
                return "[RecentFiles]\nfiles=goreli.txt, \"\", \"" + folder.toUtf8()
                    + "/a.txt\", \"" + folder.toUtf8() + "/./a.txt\", \"" + folder.toUtf8()
                    + "/b.txt\"\n";
            },
            { "a.txt", "b.txt" } },
        StoredCase { "OneEntryAsAPlainValue",
            [](const QString& folder) {
                // Without a comma QSettings reads a single string, not a list, and this must still
                // count as one entry.
                return "[RecentFiles]\nfiles=" + folder.toUtf8() + "/tek.txt\n";
            },
            { "tek.txt" } },
        StoredCase { "AGroupInsteadOfAList",
            [](const QString& folder) {
                // This is how QSettings stores an array: the entries lie below "files", and the
                // key "files" itself has no value.
                return "[RecentFiles]\nfiles\\1=" + folder.toUtf8() + "/a.txt\nfiles\\size=1\n";
            },
            {} }),
    [](const auto& info) { return std::string(info.param.name); });

// Names with the characters the settings file quotes come back as they were.
TEST_F(RecentList, SavedAndLoadedAgainTheSame)
{
    RecentFiles list;
    // Comma, quotes, equals sign, semicolon, line break, backslash and brackets all have a meaning
    // in an INI file, so each has to survive being written and read.
    for (const char* name : { "virgül, ve \"tırnak\".txt", "eşittir=;noktalı.kpz",
             "yeni\nsatır.txt", "ters\\bölü.txt", "[köşeli].rtf" })
        list.Add(Make(QString::fromUtf8(name)));
    const QString file = dir.filePath(QStringLiteral("ayarlar.conf"));
    {
        // The settings are written out at the latest when this object is destroyed, so the block
        // must end before the file is opened again.
        QSettings settings(file, QSettings::IniFormat);
        list.Save(settings);
    }
    const QSettings settings(file, QSettings::IniFormat);
    RecentFiles again;
    again.Load(settings);
    EXPECT_EQ(again.Paths(), list.Paths());
    // Two empty lists would be equal as well; this makes sure that all five names were really
    // kept.
    EXPECT_EQ(again.Paths().size(), 5);
}

struct CaptionCase {
    const char* name;
    std::vector<const char*> paths;
    std::vector<const char*> captions;
    // The limit applies to the file name and to the folder part separately, not to the whole
    // caption.
    qsizetype longest = 40;
};

class Captions : public ::testing::TestWithParam<CaptionCase> { };

TEST_P(Captions, TellFilesOfOneNameApart)
{
    // The captions come back in the order of the paths, one for each.
    EXPECT_EQ(RecentCaptions(Strings(GetParam().paths), GetParam().longest),
        Strings(GetParam().captions));
}

// A folder is added only to names that occur twice, with as many levels as are needed: "x"
// suffices for /ev/b/x, while the two "belge" folders need "a/" and "b/" too. With a limit of 13,
// "uzun-b…di.txt" is cut in the middle and "…a/bbbbbbbbbb" at its start, each to exactly 13
// characters. An emoji takes two UTF-16 units, so limits of 10 and 8 give names of 9 and 7 units:
// the unit left over would have been half an emoji.
INSTANTIATE_TEST_SUITE_P(RecentFiles, Captions,
    ::testing::Values(CaptionCase { "NamesAlone", { "/ev/a/bir.txt", "/ev/b/iki.kpz" },
                          { "bir.txt", "iki.kpz" } },
        CaptionCase { "TheFolderTellsThemApart",
            { "/ev/is/not.txt", "/ev/okul/not.txt", "/ev/tek.txt" },
            { "not.txt (is)", "not.txt (okul)", "tek.txt" } },
        CaptionCase { "AsManyFoldersAsItTakes",
            { "/ev/a/belge/not.txt", "/ev/b/belge/not.txt", "/ev/b/x/not.txt" },
            { "not.txt (a/belge)", "not.txt (b/belge)", "not.txt (x)" } },
        CaptionCase {
            "TheRootFolder", { "/not.txt", "/ev/not.txt" }, { "not.txt (/)", "not.txt (/ev)" } },
        CaptionCase { "LongNamesAndFoldersAreCutApart",
            { "/ev/aaaaaaaaaa/bbbbbbbbbb/uzun-bir-dosya-adi.txt",
                "/ev/cccccccccc/bbbbbbbbbb/uzun-bir-dosya-adi.txt" },
            { "uzun-b…di.txt (…a/bbbbbbbbbb)", "uzun-b…di.txt (…c/bbbbbbbbbb)" }, 13 },
        CaptionCase { "NoHalfOfASurrogatePairAtTheEnd", { "/ev/😀😀😀😀😀😀😀😀.txt" }, { "😀😀….txt" }, 10 },
        CaptionCase { "NoHalfOfASurrogatePairAtTheStart", { "/ev/😀😀😀😀😀😀😀😀.txt" }, { "😀….txt" }, 8 },
        CaptionCase { "ANestedFolderOfTheOther", { "/ev/not.txt", "/x/ev/not.txt" },
            { "not.txt (/ev)", "not.txt (/x/ev)" } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
