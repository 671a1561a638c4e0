#include "kestova/app/UnsavedChangesPrompt.h"

#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <utility>

namespace kestova {

QString UnsavedChangesPrompt::message(const QString &reason, bool afterRetry)
{
    return (afterRetry ? QStringLiteral("Still not saved. ") : QString()) +
           QStringLiteral("Your latest changes could not be saved \u2014 %1. They exist only in this "
                          "window: quitting now loses them.")
               .arg(reason);
}

QMessageBox *UnsavedChangesPrompt::show(QWidget *parent, const QString &reason, bool afterRetry,
                                        Answered answered)
{
    auto *box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("unsavedChangesPrompt"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(message(reason, afterRetry));
    box->setInformativeText(advice);
    QPushButton *retry = box->addButton(retryLabel, QMessageBox::AcceptRole);
    retry->setObjectName(QStringLiteral("retrySaving"));
    QPushButton *wait = box->addButton(waitLabel, QMessageBox::RejectRole);
    wait->setObjectName(QStringLiteral("waitOpen"));
    QPushButton *quit = box->addButton(quitLabel, QMessageBox::DestructiveRole);
    quit->setObjectName(QStringLiteral("quitAnyway"));
    box->setDefaultButton(retry);
    box->setEscapeButton(wait);
    // However the box goes (its close button included), one answer; anything
    // but the two that act keeps the application open.
    auto given = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [=](QAbstractButton *button) {
        *given = true;
        answered(button == retry ? Answer::retrySaving : button == quit ? Answer::quitAnyway : Answer::wait);
    });
    QObject::connect(box, &QDialog::finished, box, [=] {
        if (!std::exchange(*given, true))
            answered(Answer::wait);
    });
    box->open();
    return box;
}

} // namespace kestova
