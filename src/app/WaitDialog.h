#pragma once
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

// The dialog of a long wait (decoding, saving): modal to the whole program, shown at once, kept
// open at its end (the wait closes it), caption as plain text; a busy bar when maximum is 0,
// otherwise 0 to maximum.
std::unique_ptr<QProgressDialog> MakeWaitDialog(QWidget* parent, const QString& caption,
                                                const QString& cancelText, int maximum);
