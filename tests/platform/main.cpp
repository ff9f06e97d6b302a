/*
 * Runs the test classes of one executable under a single QCoreApplication. The factories gather in
 * one shared list as RegisterTest objects are constructed, before main starts. main then builds
 * each object in turn, checks its slots against the names on the command line and passes the full
 * arguments on to QTest.
 */
#include "testregistry.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QTest>

std::vector<TestFactory> &testFactories()
{
    // Built on first use, so a registering static in another source file finds the list ready
    // whatever order the files are initialised in.
    static std::vector<TestFactory> factories;
    return factories;
}

namespace {

// Test functions named on the command line (QTest's own options and their values aside).
QStringList namedFunctions(const QStringList &args)
{
    static const QStringList optionsWithValue = {QStringLiteral("-o"),
                                                 QStringLiteral("-maxwarnings"),
                                                 QStringLiteral("-eventdelay"),
                                                 QStringLiteral("-keydelay"),
                                                 QStringLiteral("-mousedelay"),
                                                 QStringLiteral("-seed"),
                                                 QStringLiteral("-repeat"),
                                                 QStringLiteral("-minimumvalue"),
                                                 QStringLiteral("-minimumtotal"),
                                                 QStringLiteral("-iterations"),
                                                 QStringLiteral("-median"),
                                                 QStringLiteral("-callgrind")};
    QStringList names;
    for (qsizetype i = 1; i < args.size(); ++i) {
        // Skips the option's value too: in "-o out.txt" the file name would otherwise count as a
        // function and rule out the classes.
        if (optionsWithValue.contains(args[i]))
            ++i;
        else if (!args[i].startsWith(u'-'))
            names << args[i].section(u':', 0, 0);
    }
    return names;
}

bool hasAnyFunction(const QObject &test, const QStringList &names)
{
    const QMetaObject *meta = test.metaObject();
    // Starting at methodOffset leaves out the slots inherited from QObject, such as deleteLater.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (names.contains(QString::fromLatin1(meta->method(i).name())))
            return true;
    }
    return false;
}

} // namespace

// Runs every test class in turn; with function names given, only the classes that
// have one of them.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList names = namedFunctions(app.arguments());
    int status = 0;
    for (const TestFactory &make : testFactories()) {
        const std::unique_ptr<QObject> test = make();
        if (names.isEmpty() || hasAnyFunction(*test, names))
            status |= QTest::qExec(test.get(), argc, argv);
    }
    return status;
}
