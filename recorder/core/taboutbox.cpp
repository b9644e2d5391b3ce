#include "recorder/core/taboutbox.h"

#include "recorder/base/captions.h"
#include "shared/translationstore.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutbox::TAboutbox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Despre ..."));
    auto* layout = new QVBoxLayout(this);
    auto* product = new QLabel(QStringLiteral("Calvetra"), this);
    QFont big = product->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    product->setFont(big);
    Version = new QLabel(QStringLiteral("Versiunea ") + QStringLiteral(CALVETRA_VERSION), this);
    auto* web = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(kWebAddress), this);
    auto* mail = new QLabel(QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(kMailAddress), this);
    for (QLabel* link : {web, mail}) {
        link->setOpenExternalLinks(true);
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    }
    AdvSmoothButton1 = new QPushButton(QStringLiteral("Bine"), this);
    connect(AdvSmoothButton1, &QPushButton::clicked, this, &QDialog::accept);
    for (QWidget* w : std::initializer_list<QWidget*>{product, Version, web, mail})
        layout->addWidget(w, 0, Qt::AlignHCenter);
    layout->addWidget(AdvSmoothButton1, 0, Qt::AlignHCenter);
}

void TAboutbox::applyTexts(const TranslationStore& tr)
{
    setCaption(Version,
               tr.GetTranslation(QStringLiteral("ID0037")) + QStringLiteral(" " CALVETRA_VERSION));
    setCaption(AdvSmoothButton1, tr.GetTranslation(QStringLiteral("ID0041")));
    setWindowTitle(tr.GetTranslation(QStringLiteral("ID0048")));
}
