#include "mainwindow.h"

#include "app/documentlayout.h"
#include "app/menutree.h"
#include "app/texts.h"
#include "app/textbox.h"
#include "common/numericvalue.h"
#include "common/plaindecimal.h"
#include "settings/colourkeys.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>

MainWindow::MainWindow(const Ini &ini, QString argumentText, AskFunction ask, QWidget *parent)
    : QMainWindow(parent), m_ini(ini), m_argumentText(std::move(argumentText)),
      m_ask(std::move(ask))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(Texts::programName);
    setWindowIcon(QIcon(QStringLiteral(":/tessera/icon-32.png")));
    buildMenus(menuBar());
    createControls();
    startUp();
    resize(initialClientSize().width(),
           initialClientSize().height() + menuBar()->sizeHint().height());
    centreOnScreen();
}

MainWindow::~MainWindow() = default;

void MainWindow::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->installEventFilter(this);
    setCentralWidget(client);

    Text = new TextBox(client);
    connect(Text, &TextBox::textEdited, this, &MainWindow::showCount);

    title = new QLabel(Texts::untitled, client);
    title->setObjectName(QStringLiteral("title"));
    txtlong = new QLabel(QStringLiteral("0"), client);
    txtlong->setObjectName(QStringLiteral("txtlong"));
    for (QLabel *label : {title, txtlong}) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
    }
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    txtlong->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        placeControls();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::placeControls()
{
    const DocumentGeometry geometry = layoutDocument(centralWidget()->size());
    Text->setGeometry(geometry.text);
    title->setGeometry(geometry.title);
    txtlong->setGeometry(geometry.count);
}

void MainWindow::centreOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

QAction *MainWindow::item(const char *name) const
{
    return findChild<QAction *>(QString::fromLatin1(name));
}

QString MainWindow::documentPath() const
{
    return title->text();
}

void MainWindow::setDocumentPath(const QString &path)
{
    title->setText(path);
}

bool MainWindow::isUntitled() const
{
    return title->text().startsWith(Texts::untitled);
}

void MainWindow::showCount()
{
    txtlong->setText(plainDecimal(Text->characterCount()));
}

DocumentFile MainWindow::ReadDocumentFile(const QString &path)
{
    DocumentFile file = readDocumentFile(path);
    if (file.status != DocumentFile::Status::Read)
        return file;
    Text->setDocumentText(file.document.text);
    Text->setModified(false);
    m_encoding = file.document.encoding;
    m_cutFileSize = file.isCut() ? file.fileSize : 0;
    return file;
}

void MainWindow::startUp()
{
    using namespace ColourKeys;
    Text->setModified(false);

    // A flag or colour that is missing or not a number counts as its reset value; the
    // colours applied are the ones copied to the dialog's working section.
    const double flag = leadingNumber(m_ini.GetIniValue(sevColor, flg)).value_or(resetFlag);
    const ColourComponents colours = readColourComponents(m_ini, sevColor);
    if (flag == 1) {
        Text->setTextColor(textColour(colours));
        Text->setBackgroundColor(backgroundColour(colours));
    }
    writeColourComponents(m_ini, setColor, colours);

    if (m_argumentText.isEmpty())
        return;
    setDocumentPath(m_argumentText);
    const DocumentFile file = ReadDocumentFile(m_argumentText);
    switch (file.status) {
    case DocumentFile::Status::Read:
        break;
    case DocumentFile::Status::Missing:
        // A new document under that name: the first save creates the file.
        break;
    case DocumentFile::Status::Unreadable:
        m_ask(this, {Texts::readFailedTitle,
                     Texts::readFailed + u'\n' + m_argumentText + u'\n' + file.error,
                     Question::Buttons::Ok, Question::Icon::Warning});
        setDocumentPath(Texts::untitled);
        break;
    }
}

void MainWindow::shutDown()
{
    writeColourComponents(m_ini, ColourKeys::setColor, ColourKeys::resetValues);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    shutDown();
    event->accept();
}
