// Documents that once took the program away for seconds or minutes while Qt
// laid them out, and how a paragraph too long for that is held in pieces
// without its text changing.
#include "gui_support.h"

#include "editor/MDIEdit.h"
#include "platform/pieces.h"
#include "platform/richedit.h"
#include "platform/rtf/reader.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace {

// How long the event loop kept a call queued from another thread waiting, at
// most: the longest time the program did not answer.
class EventLoopWatch {
public:
    EventLoopWatch()
        : m_thread([this] { Post(); })
    {
    }
    ~EventLoopWatch()
    {
        m_stop = true;
        m_thread.join();
    }

    qint64 LongestMs()
    {
        const std::lock_guard lock(m_mutex);
        return m_queued.empty() ? m_longest
                                : std::max(m_longest, m_clock.elapsed() - m_queued.front());
    }

private:
    void Post()
    {
        while (!m_stop) {
            {
                const std::lock_guard lock(m_mutex);
                m_queued.push_back(m_clock.elapsed());
            }
            QMetaObject::invokeMethod(
                &m_answerer,
                [this] {
                    const std::lock_guard lock(m_mutex);
                    m_longest = std::max(m_longest, m_clock.elapsed() - m_queued.front());
                    m_queued.pop_front();
                },
                Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Calls still queued when the watch goes are dropped with it.
    QObject m_answerer;
    QElapsedTimer m_clock = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    std::mutex m_mutex;
    std::deque<qint64> m_queued;
    qint64 m_longest = 0;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

struct Bomb {
    const char* name;
    QByteArray bytes;
    QString text; // what Text() gives for it
};

// Each took this machine's Qt seconds to minutes in one piece.
std::vector<Bomb> Bombs()
{
    const QString accent = QString(QChar(0x0301));
    return {
        { "tabs", QByteArray("\t").repeated(4 << 20), QString(4 << 20, u'\t') },
        { "rtf-tabs", "{\\rtf1 " + QByteArray("\\tab ").repeated(1 << 20) + "}",
            QString(1 << 20, u'\t') },
        { "rtf-lines", "{\\rtf1 " + QByteArray("\\line ").repeated(1 << 20) + "}",
            QStringLiteral("\r\n").repeated(1 << 20) },
        { "marks", "a" + accent.repeated(200'000).toUtf8(),
            QLatin1Char('a') + accent.repeated(200'000) },
        { "long-line", QByteArray("a").repeated(4 << 20), QString(4 << 20, u'a') },
        { "long-paragraph", QByteArray("sözcük ").repeated(1 << 20),
            QStringLiteral("sözcük ").repeated(1 << 20) },
    };
}

#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kAnswerWithinMs = 4000; // the sanitizers slow every step
#else
constexpr qint64 kAnswerWithinMs = 1000;
#endif

// Opened as a file named on the command line would be, in a shown window:
// the program goes on answering while it reads and lays the text out, and
// Kaydet writes back the very text it read.
TEST(LayoutBombs, OpenWhileTheProgramAnswersAndKeepTheirText)
{
    for (const Bomb& bomb : Bombs()) {
        SCOPED_TRACE(bomb.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bomba.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bomb.bytes);
        file.close();

        Program p;
        EventLoopWatch watch;
        p.frame.OpenFilesWhenIdle({ path });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !p.frame.IsOpeningFiles() && p.frame.ActiveEditor() != nullptr; },
            120000));
        // Qt lays out the rest a step at a time while the program idles.
        QTest::qWait(1000);
        EXPECT_LT(watch.LongestMs(), kAnswerWithinMs);

        TEditForm* editor = p.frame.ActiveEditor();
        EXPECT_EQ(editor->Editor->Text(), bomb.text);
        editor->Editor->SetModified(true);
        ASSERT_TRUE(editor->Save1Click());
        EXPECT_TRUE(p.dialogs.asked.isEmpty()) << p.dialogs.asked.join(u'\n').toStdString();
        TRichEdit back;
        back.Lines().LoadFromFile(path);
        EXPECT_EQ(back.Text(), bomb.text);
        editor->Editor->SetModified(false);
    }
}

// A paragraph of words long enough for three pieces, and one after it.
QString LongParagraph()
{
    return QStringLiteral("kelime ").repeated(pieces::kMaxPiece * 2 / 7 + 100);
}

struct Pieced {
    TRichEdit edit;
    QString text = LongParagraph() + QStringLiteral("\r\nsonraki");

    Pieced()
    {
        edit.resize(500, 300);
        edit.show();
        edit.LoadBytes(text.toUtf8().replace("\r\n", "\n"));
    }
    // The first block of the second piece.
    QTextBlock SecondPiece() const { return edit.document()->begin().next(); }
    void PutCaret(int position)
    {
        QTextCursor caret(edit.document());
        caret.setPosition(position);
        edit.setTextCursor(caret);
    }
};

TEST(Pieces, ALongParagraphIsHeldInPiecesOfItsOwnFormat)
{
    Pieced p;
    const QTextDocument& doc = *p.edit.document();
    ASSERT_EQ(doc.blockCount(), 4);
    EXPECT_FALSE(pieces::Continues(doc.begin()));
    EXPECT_TRUE(pieces::Continues(doc.begin().next()));
    EXPECT_TRUE(pieces::Continues(doc.begin().next().next()));
    EXPECT_FALSE(pieces::Continues(doc.lastBlock()));
    // Broken after a word, as a wrapped line would be.
    EXPECT_TRUE(doc.begin().text().endsWith(u' '));
    EXPECT_EQ(p.edit.Text(), p.text);
    // Nothing to save as formatting: a plain file stays plain.
    EXPECT_FALSE(p.edit.HasFormatting());
}

// What the keys do where two pieces meet, and a paragraph typed inside one:
// the text is what a single block would have given.
TEST(Pieces, KeysAtAndInsidePiecesEditTheParagraph)
{
    struct Case {
        const char* name;
        int key;
        int at; // from the second piece's start
        std::function<QString(const QString&, int)> expected; // from the text and the position
    };
    const std::vector<Case> cases {
        { "Return inside", Qt::Key_Return, 10,
            [](const QString& t, int at) {
                return QString(t).insert(at, QStringLiteral("\r\n"));
            } },
        { "Return at the start", Qt::Key_Return, 0,
            [](const QString& t, int at) {
                return QString(t).insert(at, QStringLiteral("\r\n"));
            } },
        { "Backspace at the start", Qt::Key_Backspace, 0,
            [](const QString& t, int at) { return QString(t).remove(at - 1, 1); } },
        { "Delete at the end before", Qt::Key_Delete, -1,
            [](const QString& t, int at) { return QString(t).remove(at, 1); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pieced p;
        const QTextBlock second = p.SecondPiece();
        // In the text (no break between pieces) the second piece starts at
        // the position of its block less the one break before it.
        const int textAt = second.position() - 1 + std::max(c.at, 0);
        p.PutCaret(c.at >= 0 ? second.position() + c.at : second.position() - 1);
        QTest::keyClick(&p.edit, Qt::Key(c.key));
        EXPECT_EQ(p.edit.Text(), c.expected(p.text, textAt));
        // One step back undoes all of it.
        p.edit.undo();
        EXPECT_EQ(p.edit.Text(), p.text);
    }
}

TEST(Pieces, AlignmentCopyAndPasteTakeThePiecesAsOneParagraph)
{
    Pieced p;
    p.PutCaret(p.SecondPiece().position() + 5);
    p.edit.SetParagraphAlignment(Qt::AlignHCenter);
    QTextDocument back;
    ASSERT_TRUE(rtf::Read(p.edit.SaveBytes(), back));
    ASSERT_EQ(back.blockCount(), 2);
    EXPECT_EQ(back.begin().text().size(), LongParagraph().size());
    EXPECT_EQ(back.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(back.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

    // Copied across the pieces: the plain and the RTF form hold no break.
    QTextCursor all(p.edit.document());
    all.setPosition(10);
    all.setPosition(p.SecondPiece().next().position() + 10, QTextCursor::KeepAnchor);
    p.edit.setTextCursor(all);
    p.edit.CopyToClipboard();
    const QString copied = p.text.mid(10, all.selectionEnd() - 10 - 2);
    EXPECT_EQ(QApplication::clipboard()->mimeData()->text(), copied);
    QTextDocument rtfCopy;
    ASSERT_TRUE(rtf::Read(
        QApplication::clipboard()->mimeData()->data(QStringLiteral("text/rtf")), rtfCopy));
    EXPECT_EQ(rtfCopy.toPlainText(), copied);

    // Two paragraphs pasted into a piece: one break more, where they went.
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/rtf"), "{\\rtf1 X\\par Y}");
    QApplication::clipboard()->setMimeData(mime);
    const int at = p.SecondPiece().position() + 3;
    p.PutCaret(at);
    p.edit.PasteFromClipboard();
    EXPECT_EQ(p.edit.Text(), QString(p.text).insert(at - 1, QStringLiteral("X\r\nY")));
}

} // namespace
