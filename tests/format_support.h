#pragma once

// The formatting of text: set for fixtures, and in a form tests compare and
// print.

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <ostream>

// Texts in failure messages as text, not as bytes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Makes the first paragraph of `doc` bold and red: a fixture that shows
// whether formatting survives.
inline void BoldRedFirstParagraph(QTextDocument& doc)
{
    QTextCursor first(&doc);
    first.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(Qt::red));
    first.mergeCharFormat(bold);
}

// The bold characters of `doc`, in order.
inline QString BoldText(const QTextDocument& doc)
{
    QString bold;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().fontWeight() >= QFont::DemiBold)
                bold += it.fragment().text();
        }
    }
    return bold;
}

// The characters of `doc` from `from` to `to`, one entry per stretch of one
// look ("text|family points b i u s colour"), "¶" for each paragraph break.
// What a format leaves unset is the document's default font.
inline QStringList Runs(const QTextDocument& doc, int from, int to)
{
    QStringList texts;
    QStringList looks;
    const auto add = [&](const QString& text, const QString& look) {
        if (looks.isEmpty() || looks.last() != look || look.isEmpty()) {
            texts << QString();
            looks << look;
        }
        texts.last() += text;
    };
    const QFont base = doc.defaultFont();
    for (QTextBlock block = doc.findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start >= end)
                continue;
            const QTextCharFormat f = fragment.charFormat();
            const QString family = f.fontFamilies().toStringList().value(0, base.family());
            const double points = f.fontPointSize() > 0 ? f.fontPointSize() : base.pointSizeF();
            QString look = QStringLiteral("%1 %2").arg(family).arg(points);
            if (f.fontWeight() >= QFont::DemiBold)
                look += QStringLiteral(" b");
            if (f.fontItalic())
                look += QStringLiteral(" i");
            if (f.fontUnderline())
                look += QStringLiteral(" u");
            if (f.fontStrikeOut())
                look += QStringLiteral(" s");
            if (f.hasProperty(QTextFormat::ForegroundBrush)
                && f.foreground().style() != Qt::NoBrush)
                look += QLatin1Char(' ') + f.foreground().color().name();
            add(fragment.text().mid(start - fragment.position(), end - start), look);
        }
        const int breakAt = block.position() + block.length() - 1;
        if (block.next().isValid() && breakAt >= from && breakAt < to)
            add(QStringLiteral("¶"), QString());
    }
    QStringList runs;
    for (qsizetype i = 0; i < texts.size(); ++i)
        runs << (looks[i].isEmpty() ? texts[i] : texts[i] + QLatin1Char('|') + looks[i]);
    return runs;
}
