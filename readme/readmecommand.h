#pragma once

#include <QObject>
#include <QPointer>

class EditBox;
class QWidget;
class w_rm;

// Opens the readme wizard for the document window's "read me(&R)" item. The wizard is
// modal; after its reset a fresh one stays open without modality until it is closed.
class ReadmeCommand : public QObject
{
    Q_OBJECT

public:
    ReadmeCommand(QWidget *owner, EditBox &box);
    ~ReadmeCommand() override;

    // Shows a fresh wizard modally and returns when it has closed. While a wizard
    // is already open, brings that one to the front instead.
    void run();

private:
    void showModeless();
    void openFresh(int previousResult);

    QWidget *owner;
    EditBox &box;
    QPointer<w_rm> current; // the wizard now shown, modal or not
};
