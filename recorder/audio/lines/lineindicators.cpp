#include "recorder/audio/lines/lineindicators.h"

#include "recorder/audio/lines/linewatch.h"

#include <QHBoxLayout>
#include <QLabel>

LineIndicators::LineIndicators(LineWatch& watch, QWidget* parent) : QWidget(parent), m_watch(watch)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (int n = 1; n <= 8; ++n) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("LineIndicator%1").arg(n));
        label->hide();
        layout->addWidget(label);
        m_labels[static_cast<size_t>(n - 1)] = label;
    }
    connect(&watch, &LineWatch::statusChanged, this, &LineIndicators::showLine);
    applyTexts();
}

void LineIndicators::applyTexts()
{
    setAccessibleName(m_watch.indicatorsName());
    for (int n = 1; n <= 8; ++n)
        showLine(n);
}

void LineIndicators::showLine(int line)
{
    QLabel* label = indicator(line);
    const LineStatus status = m_watch.status(line);
    if (status == LineStatus::Off) {
        label->hide();
        return;
    }
    const LineIndicatorLook look = lineIndicatorLook(status);
    const QString text = m_watch.indicatorText(line);
    label->setText(look.mark + u' ' + QString::number(line));
    label->setToolTip(text);
    label->setAccessibleName(text);
    QString style = QStringLiteral("color: %1; padding: 0 4px;").arg(look.foreground);
    if (!look.background.isEmpty())
        style += QStringLiteral(" background: %1; font-weight: bold;").arg(look.background);
    label->setStyleSheet(style);
    label->show();
}
