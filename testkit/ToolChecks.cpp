/*
 * Shared googletest checks for shell windows: that clicks and keys queue the expected commands,
 * that controls stay in place or out of reach, and that captions survive translation. The command
 * checks act on a form the caller has made and compare the text that ClickInPanel, TakeQueued or
 * TabAndPress hands back. The translation check builds its own windows through a factory, one in
 * the source wording and one per catalogue language, and pairs their captions by position. An
 * ASSERT ends only the function it stands in, while an EXPECT lets the remaining cases run.
 */
#include "ToolChecks.h"

#include "WindowInput.h"
#include "platform/ui/Translation.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

// Command is not compared here; it only names the press in a failure message.
void ExpectPressesQueueNothing(TShellForm& form, QPoint panel, std::span<const Press> presses) {
    for (const Press& press : presses)
        EXPECT_EQ(ClickInPanel(form, panel, press.Place).toStdString(), "") << press.Command;
}

// All presses go to the same form in the order given, so a press meets whatever state the ones
// before it left.
void ExpectPressesQueueTheirCommands(TShellForm& form, QPoint panel,
                                     std::span<const Press> presses) {
    for (const Press& press : presses)
        EXPECT_EQ(ClickInPanel(form, panel, press.Place).toStdString(), press.Command);
}

void ExpectBoxTextsSentUnchanged(TShellForm& form, QPoint panel, std::span<const BoxText> cases) {
    for (const BoxText& c : cases) {
        auto* box = form.findChild<QLineEdit*>(c.Box);
        ASSERT_NE(box, nullptr) << c.Box;
        const QString before = box->text();
        // Decoded from UTF-8 here and encoded again by toStdString below, so text beyond ASCII is
        // compared byte for byte with the case.
        box->setText(QString::fromUtf8(c.Text));
        EXPECT_EQ(ClickInPanel(form, panel, c.Place).toStdString(), c.Command);
        EXPECT_EQ(box->text().toStdString(), c.Text) << c.Box;
        // Puts the earlier text back, so the next case and the caller find the box as it was.
        box->setText(before);
    }
}

void ExpectVisibleControlsWithinPanel(TShellForm& form) {
    // Direct children only: their geometry is in the panel's own coordinates and can be held
    // against its rect, while deeper widgets are placed relative to other parents.
    for (QWidget* child : form.Panel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->x() < 0)
            continue; // the hidden ones
        EXPECT_TRUE(form.Panel1->rect().contains(child->geometry()))
            << child->objectName().toStdString();
    }
}

void ExpectHiddenPowerDownButtonsInert(TShellForm& form) {
    for (const char* name : {"Button36", "Button37", "Button38"}) {
        auto* hidden = form.findChild<QPushButton*>(name);
        ASSERT_NE(hidden, nullptr) << name;
        EXPECT_TRUE(hidden->visibleRegion().isEmpty()) << name;
        // The key event goes straight to the button, without needing focus, so this tests the
        // button itself; the tab walk at the end tests whether focus can get there.
        QTest::keyClick(hidden, Qt::Key_Space);
        EXPECT_EQ(TakeQueued(form), "") << name;
    }
    for (const char* name : {"Label15", "Label16", "Label27"}) {
        auto* label = form.findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_TRUE(label->visibleRegion().isEmpty()) << name;
    }
    EXPECT_TRUE(TabAndPress(form, {"Button36", "Button37", "Button38"}).empty());
}

void ExpectHiddenPowerDownButtonsSend(TShellForm& form) {
    const std::map<QString, QString> expected = {
        {"Button36", "#:/PD1#"}, {"Button37", "#:/PD0#"}, {"Button38", "#:/PD#"}};
    // Whole maps are compared, so a button missing from the walk fails just as a wrong command
    // does.
    EXPECT_EQ(TabAndPress(form, {"Button36", "Button37", "Button38"}), expected);
}

namespace {

// Control is borrowed from the window, so a Caption must not outlive it.
struct Caption {
    QWidget* Control;
    QString Text;
};

// Every label and button of the window with its caption, in the order they were made.
std::vector<Caption> Captions(QWidget& window) {
    std::vector<Caption> captions;
    // Searches all levels. Two windows built by the same code give the same order, which is what
    // lets ExpectCaptionsTranslated match captions by index.
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(child))
            captions.push_back({child, label->text()});
        else if (auto* button = qobject_cast<QAbstractButton*>(child))
            captions.push_back({child, button->text()});
    }
    return captions;
}

// Kana, kanji, and the full-width forms and signs the captions are written with.
bool HasJapanese(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The full-width letter U+FF21 counts, the plain "A" (U+0041) does not. The last range
        // also takes in half-width katakana such as U+FF71.
        if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) ||
            (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// The visible controls a label runs into, but for other labels and bevels, which lie beneath it,
// and whether it leaves its parent ("parent").
std::set<QString> Collisions(QWidget* label) {
    std::set<QString> hit;
    const QRect place = label->geometry();
    if (!label->parentWidget()->rect().contains(place))
        hit.insert(QStringLiteral("parent"));
    for (QWidget* other :
         label->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // QLabel derives from QFrame, so this one cast leaves out both labels and bevels.
        // Rectangles that merely touch do not intersect: a label at x 10, 20 wide, ends at pixel
        // 29 and is clear of a neighbour starting at 30.
        if (other != label && qobject_cast<QFrame*>(other) == nullptr &&
            other->isVisibleTo(label->window()) && place.intersects(other->geometry()))
            hit.insert(other->objectName());
    }
    return hit;
}

// The translated caption fits where its source did: a label runs into nothing its source did not,
// and a button's font is narrowed by no more than a little.
void ExpectFitsLikeItsSource(const Caption& source, const Caption& translated) {
    QWidget* control = translated.Control;
    const std::string what =
        control->objectName().toStdString() + " \"" + translated.Text.toStdString() + "\"";
    // The right edge is x + width - 1, so a control at x -100 and 75 wide ends at -26 and is
    // skipped, while one partly in view is still checked.
    if (control->geometry().right() < 0)
        return; // kept out of sight on purpose
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // The wording is ours: short enough to need no narrowing and to leave the focus frame
        // clear of its letters ("Send command" filled 84 of Button2's 89 pixels).
        EXPECT_EQ(button->font().stretch(), 0) << what << " narrowed";
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect focus =
            button->style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, button);
        // The focus rectangle asked for is that of a push button, so other kinds, such as check
        // boxes, are held only to the stretch rule.
        if (qobject_cast<QPushButton*>(button) != nullptr) {
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), focus.width())
                << what << " runs into its focus frame";
        }
        return;
    }
    // Overlaps the source already had are accepted: if it ran into Button2 and the translation
    // runs into Button2 and its parent, only "parent" is reported.
    const std::set<QString> before = Collisions(source.Control);
    for (const QString& other : Collisions(control))
        EXPECT_TRUE(before.contains(other)) << what << " runs into " << other.toStdString();
}

} // namespace

void ExpectCaptionsFitTheirButtons(QWidget& window) {
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&window))
            continue;
        QStyleOptionButton option;
        option.initFrom(button);
        // The area inside the button's border, as the current style draws it; a caption exactly as
        // wide still passes.
        const QRect inside =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), inside.width())
            << button->objectName().toStdString() << " \"" << button->text().toStdString() << "\"";
    }
}

void ExpectCaptionsTranslated(const std::function<std::unique_ptr<QWidget>()>& make) {
    // Starts from the source wording, whatever language was in use before. Here and in the loop
    // the language is set before the window is made, so its captions are built under it.
    UseLanguage(QString());
    // Must live until the end: the captions in `sources` point at its widgets, whose names and
    // places are read again for each language.
    const std::unique_ptr<QWidget> written = make();
    written->show();
    const std::vector<Caption> sources = Captions(*written);
    const QStringList languages = CatalogueLanguages();
    // Also keeps an empty catalogue list from passing with the loop not run once.
    ASSERT_TRUE(languages.contains(QLatin1String(kCaptionLanguage)));
    for (const QString& language : languages) {
        SCOPED_TRACE(language.toStdString());
        ASSERT_TRUE(UseLanguage(language));
        const std::unique_ptr<QWidget> window = make();
        window->show();
        const std::vector<Caption> translated = Captions(*window);
        ExpectCaptionsFitTheirButtons(*window);
        // The loop below indexes both lists with one counter, so unequal lengths have to end the
        // check here.
        ASSERT_EQ(translated.size(), sources.size());
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const QString& source = sources[i].Text;
            const QString& text = translated[i].Text;
            const std::string name = sources[i].Control->objectName().toStdString();
            // A Japanese caption must change, lose all its Japanese and still fit in the other
            // languages. Under kCaptionLanguage itself, and for captions without Japanese such as
            // a plain "OK", the text must stay exactly as in the source.
            if (HasJapanese(source) && language != QLatin1String(kCaptionLanguage)) {
                // As UTF-8, so a failure reads as text rather than as QChars' bytes.
                EXPECT_NE(text.toStdString(), source.toStdString())
                    << name << " \"" << source.toStdString() << "\"";
                EXPECT_FALSE(HasJapanese(text)) << name << " \"" << text.toStdString() << "\"";
                ExpectFitsLikeItsSource(sources[i], translated[i]);
            } else {
                EXPECT_EQ(text.toStdString(), source.toStdString()) << name;
            }
        }
    }
    // Returns to the source wording, so later tests do not inherit the last catalogue language.
    UseLanguage(QString());
}
