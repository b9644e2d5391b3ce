#include "recorder/core/recallaction.h"

#include "recorder/base/captions.h"
#include "recorder/base/storagetexts.h"
#include "recorder/users/currentuser.h"
#include "recorder/users/rights.h"
#include "shared/guarded.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QWidget>

RecallAction::RecallAction(InstantRecall& recall, const CurrentUser& user,
                           const StorageTexts& texts, QWidget* window)
    : QObject(window), m_recall(recall), m_user(user), m_texts(texts), m_window(window)
{
    ActionReasculta = new QAction(QApplication::style()->standardIcon(QStyle::SP_BrowserReload),
                                  QStringLiteral("Reascultă"), this);
    ActionReasculta->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    ActionReasculta->setShortcutContext(Qt::WindowShortcut);
    ActionReasculta->setEnabled(false);
    connect(ActionReasculta, &QAction::triggered, this, &RecallAction::ActionReascultaExecute);
    Caption = new QLabel(window);
    Caption->setAccessibleName(QStringLiteral("Reascultă"));
    LineMenu = new QMenu(window);
    LineMenu->setAccessibleName(QStringLiteral("Alegeți linia de reascultat"));
}

void RecallAction::ActionReascultaExecute()
{
    guarded("Reascultă", [this] {
        const std::vector<int> lines = m_recall.lines();
        const RightsFlags rights = rightsFlagsOf(m_user.UserRights);
        if (lines.empty()) {
            Caption->setText(m_recall.outcomeText(0, InstantRecall::Outcome::NotAllowed));
            return;
        }
        // An operator's own line plays at once; whoever may recall more chooses.
        if (lines.size() == 1 && !rights.admin && !rights.supervisor)
            recallLine(lines.front());
        else
            showLineMenu(lines);
    });
}

void RecallAction::recallLine(int n)
{
    const InstantRecall::Outcome outcome = m_recall.Reasculta(n);
    Caption->setText(m_recall.outcomeText(n, outcome));
}

void RecallAction::showLineMenu(const std::vector<int>& lines)
{
    LineMenu->clear();
    LineMenu->setTitle(m_texts.message(QStringLiteral("ID1311"), {}));
    setAccessibleCaption(LineMenu, LineMenu->title());
    QAction* own = nullptr;
    for (const int n : lines) {
        QString caption = m_recall.lineName(n);
        if (!caption.isEmpty())
            caption[0] = caption[0].toUpper();
        QAction* item = LineMenu->addAction(caption);
        connect(item, &QAction::triggered, this,
                [this, n] { guarded("Reascultă a line", [&] { recallLine(n); }); });
        if (own == nullptr && m_recall.ownLine(n))
            own = item;
    }
    if (own != nullptr)
        LineMenu->setActiveAction(own);
    // Under the ribbon's button when it shows; else where the pointer is.
    QPoint at = QCursor::pos();
    for (QObject* object : ActionReasculta->associatedObjects()) {
        auto* button = qobject_cast<QWidget*>(object);
        if (button != nullptr && button->isVisible() && button->window() == m_window) {
            at = button->mapToGlobal(QPoint(0, button->height()));
            break;
        }
    }
    LineMenu->popup(at, own);
}

void RecallAction::setLoggedIn(bool loggedIn)
{
    ActionReasculta->setEnabled(loggedIn);
    if (!loggedIn) {
        LineMenu->hide();
        Caption->clear();
    }
}

void RecallAction::applyTexts()
{
    const QString caption = m_texts.message(QStringLiteral("ID1301"), {});
    setCaption(ActionReasculta, caption);
    ActionReasculta->setToolTip(
        m_texts.message(QStringLiteral("ID1302"), {}) + QStringLiteral(" (") +
        ActionReasculta->shortcut().toString(QKeySequence::NativeText) + u')');
    setAccessibleCaption(Caption, caption);
}
