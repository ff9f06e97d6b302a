// The yardstick for tessera's start-up: the least a Qt program does to read a CP932 file
// named on the command line and show it in an edit box.

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>

#include <iconv.h>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QPlainTextEdit edit;
    // The settings of tessera's edit box, which lay out and paint alike.
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (argc > 1) {
        QFile file(QFile::decodeName(argv[1]));
        if (file.open(QIODevice::ReadOnly)) {
            QByteArray bytes = file.read(57000);
            QByteArray utf16(bytes.size() * 2 + 2, Qt::Uninitialized);
            iconv_t converter = iconv_open("UTF-16LE", "CP932");
            char *in = bytes.data();
            size_t inLeft = size_t(bytes.size());
            char *out = utf16.data();
            size_t outLeft = size_t(utf16.size());
            iconv(converter, &in, &inLeft, &out, &outLeft);
            iconv_close(converter);
            edit.setPlainText(QString(reinterpret_cast<const QChar *>(utf16.constData()),
                                      (utf16.size() - qsizetype(outLeft)) / 2));
        }
    }
    edit.setWindowTitle(QStringLiteral("minimal"));
    // tessera's window: a client area of 433 × 387 pixels below an 18-pixel menu bar.
    edit.resize(433, 405);
    edit.show();
    return application.exec();
}
