#pragma once
#include <QLabel>
#include <QStaticText>
#include <array>

// The panel's clock: a label whose text changes every second. A plain label lays out and draws its
// whole text on each change; this one keeps the laid-out glyphs of the characters a clock shows
// (digits, colon and space) and repaints only the characters that changed. Any other text, and any
// form a plain label has beyond centred plain text, is painted by the label itself.
class ClockLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClockLabel(QWidget* parent = nullptr);

    // Sets the text as setText does (text() and a screen reader have it at once), marking for
    // repainting only the characters that differ from the text shown before.
    void set_clock_text(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Glyph {
        QStaticText text;
        qreal advance = 0;
        QRectF ink;  // relative to the glyph's top left
    };
    static constexpr int glyph_count = 12;  // digits, colon and space

    static int glyph_index(QChar c);
    bool paints_itself(const QString& text) const;
    const std::array<Glyph, glyph_count>& glyphs() const;
    qreal text_width(const QString& text) const;
    QPointF text_origin(const QString& text) const;
    QRect glyph_box(QChar c, qreal x, qreal top) const;

    mutable std::array<Glyph, glyph_count> glyphs_;
    mutable qreal line_height_ = 0;  // ascent + descent of the font
    mutable bool glyphs_ready_ = false;
};
