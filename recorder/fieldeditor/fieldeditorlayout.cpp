#include "recorder/fieldeditor/fieldeditorlayout.h"

#include <algorithm>

namespace {

constexpr int Margin = 10;
constexpr int TitleHeight = 13;
constexpr int EditorOffset = 18; // from the title's top: the title and a gap of 5
constexpr int ButtonGap = 5;
constexpr int ButtonHeight = 21;
constexpr int Spacing = 10;

int rightOf(const QRect& r)
{
    return r.x() + r.width();
}

int bottomOf(const QRect& r)
{
    return r.y() + r.height();
}

bool isPlaced(const FieldSettings& field)
{
    return field.campVizibil || field.butonVizibil;
}

} // namespace

std::vector<FieldPlacement> layoutFields(const std::vector<FieldSettings>& fields,
                                         DesignStile stile, QSize panel,
                                         const TitleWidth& titleWidth)
{
    std::vector<int> placed;
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        if (isPlaced(fields[static_cast<size_t>(i)]))
            placed.push_back(i);
    }

    std::vector<FieldPlacement> result;
    result.reserve(placed.size());
    int left = Margin;
    int top = Margin;
    int rightmost = 0; // of the titles and buttons so far: where a new column starts
    int lowest = 0;    // of every control so far: where a new row starts
    for (size_t k = 0; k < placed.size(); ++k) {
        const FieldSettings& field = fields[static_cast<size_t>(placed[k])];
        FieldPlacement p;
        p.fieldIndex = placed[k];
        p.titleName = field.campuri + QStringLiteral("titlu");
        p.editorName = field.campuri + QStringLiteral("camp");
        p.buttonName = field.campuri + QStringLiteral("buton");

        int width = titleWidth ? std::max(0, titleWidth(field.titluCamp)) : 0;
        if (field.campVizibil)
            width = std::max(width, field.xCamp);
        else if (width < field.lungimeButon)
            width = field.lungimeButon;
        p.title = QRect(left, top, width, TitleHeight);

        const int editorTop = top + EditorOffset;
        int nextTop = editorTop;
        if (field.campVizibil) {
            p.editor = QRect(left, editorTop, field.xCamp, field.yCamp);
            nextTop = bottomOf(*p.editor) + Spacing;
        }
        if (field.butonVizibil) {
            const int buttonLeft = rightOf(p.editor ? *p.editor : p.title) + ButtonGap;
            p.button = QRect(buttonLeft, editorTop, field.lungimeButon, ButtonHeight);
            if (!p.editor)
                nextTop = bottomOf(*p.button) + Spacing;
        }

        rightmost = std::max(rightmost, rightOf(p.title));
        lowest = std::max(lowest, bottomOf(p.title));
        for (const auto& control : {p.editor, p.button}) {
            if (control)
                lowest = std::max(lowest, bottomOf(*control));
        }
        if (p.button)
            rightmost = std::max(rightmost, rightOf(*p.button));
        result.push_back(p);

        if (k + 1 == placed.size())
            break;
        const FieldSettings& next = fields[static_cast<size_t>(placed[k + 1])];
        if (stile == DesignStile::Vertical) {
            const int nextHeight = next.campVizibil ? next.yCamp : ButtonHeight;
            if (nextTop + nextHeight + EditorOffset + 2 * Spacing <= panel.height()) {
                top = nextTop;
            } else {
                left = rightmost + Spacing;
                top = Margin;
            }
        } else {
            // After the button, or the editor when there is none; never into a title that
            // is wider than its editor and button.
            int nextLeft = rightOf(p.button ? *p.button : *p.editor) + Spacing;
            nextLeft = std::max(nextLeft, rightOf(p.title) + Spacing);
            const int nextWidth = (next.campVizibil ? next.xCamp : 0) +
                                  (next.butonVizibil ? next.lungimeButon + ButtonGap : 0);
            if (nextLeft + nextWidth + 2 * Spacing <= panel.width()) {
                left = nextLeft;
            } else {
                left = Margin;
                top = lowest + Spacing;
            }
        }
    }
    return result;
}
