#include "recorder/browser/annotationfilterfields.h"

#include "recorder/archive/annotationarchive.h"
#include "recorder/base/captions.h"
#include "recorder/browser/filtercriteria.h"
#include "shared/translationstore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

AnnotationFilterFields::AnnotationFilterFields(QWidget* parent) : QWidget(parent)
{
    Label1 = new QLabel(QStringLiteral("Notă conţine"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setMaxLength(AnnotationArchive::kMaxNoteChars);
    CheckBox1 = new QCheckBox(QStringLiteral("Doar probe"), this);
    Label1->setBuddy(Edit1);
    Label1->setAccessibleName(Label1->text());
    Edit1->setAccessibleName(Label1->text());
    CheckBox1->setAccessibleName(CheckBox1->text());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Label1);
    layout->addWidget(Edit1, 1);
    layout->addWidget(CheckBox1);
}

void AnnotationFilterFields::fill(FilterCriteria& criteria) const
{
    criteria.noteText = Edit1->text();
    criteria.heldOnly = CheckBox1->isChecked();
}

void AnnotationFilterFields::reset()
{
    Edit1->clear();
    CheckBox1->setChecked(false);
}

void AnnotationFilterFields::applyTexts(const TranslationStore& tr)
{
    const QString note = tr.GetTranslation(QStringLiteral("ID1405"));
    setCaption(Label1, note);
    setAccessibleCaption(Edit1, note);
    setCaption(CheckBox1, tr.GetTranslation(QStringLiteral("ID1406")));
}
