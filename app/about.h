#pragma once

#include <QDialog>

// The version dialog: the program's icon and name, a line about it, and a banner.
class About final : public QDialog
{
    Q_OBJECT

public:
    explicit About(QWidget *parent = nullptr);
};
