// Two small test classes behind the shared main(), for the test of its command line.
#include "tests/support/testregistry.h"

#include <QTest>

class First : public QObject
{
    Q_OBJECT
private slots:
    void passes() {}
    void tagged_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void tagged()
    {
        QFETCH(int, value);
        QVERIFY(value > 0);
    }
    void fails() { QFAIL("fails on purpose"); }
};

class Second : public QObject
{
    Q_OBJECT
private slots:
    void alsoPasses() {}
};

static RegisterTest<First> registerFirst;
static RegisterTest<Second> registerSecond;

#include "twoclasses.moc"
