#pragma once

#include <QDialog>

class QLineEdit;

// Asks for the name of a new control room.
class TCreateCRDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TCreateCRDlg(QWidget *parent = nullptr);

    QLineEdit *NameEdit = nullptr;
};
