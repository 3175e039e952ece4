/*
 * Builds a row that holds one label with no margins or spacing and at least 28 pixels high, and
 * finds that label again by the object name the style sheet also matches.
 */
#include "mymenuitem.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
const QString kTitleName = QStringLiteral("MyQMenuTitle");
}

MyMenuItem::MyMenuItem(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(kTitleName);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(label);
    setMinimumHeight(28);
}

QLabel *MyMenuItem::label() const
{
    // Only direct children are searched, so a label with that name deeper down is never returned
    // in place of the row's own.
    return findChild<QLabel *>(kTitleName, Qt::FindDirectChildrenOnly);
}
