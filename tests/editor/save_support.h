#pragma once

#include "codec_support.h"
#include "gui_support.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

inline QByteArray ReadBytes(const QString& path)
{
    // An unreadable file and an empty one both come back as an empty array.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Every file under `folder`, recursively, hidden ones too.
inline QStringList FilesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(
        folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// A protected file's bytes for `payload`, with the given line ends.
inline QByteArray Kpz(const QByteArray& payload, const char* lineEnd = "\r\n")
{
    return EncodeBytes(payload).replace("\r\n", lineEnd);
}

// The paragraphs of a protected file's payload.
inline QStringList PayloadLines(const QString& kpz)
{
    const QByteArray payload = DecodeBytes(ReadBytes(kpz));
    TRichEdit edit;
    // With wrapping off, Lines() counts paragraphs and not screen rows.
    edit.SetWordWrap(false);
    edit.LoadBytes(payload);
    QStringList lines;
    for (int i = 0; i < edit.Lines().Count(); ++i)
        lines << edit.Lines().Get(i);
    return lines;
}

// Types text as a user would, Turkish letters and line breaks included.
inline void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(widget, Qt::Key_Return);
            continue;
        }
        // Key code 0 leaves the text as what the widget acts on, so ş needs no key constant.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

inline void UseProtectedMode(TEditForm* editor, const QString& password)
{
    editor->RadioButton2->setChecked(true);
    editor->Edit2->setText(password);
}
