#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// The test classes of one executable, in registration order; tests/support/testmain.cpp
// runs them. Each test source registers its own class:
//     static RegisterTest<MyTest> registerMyTest;
struct RegisteredTest
{
    const QMetaObject *meta;
    std::function<std::unique_ptr<QObject>()> make;
};
std::vector<RegisteredTest> &registeredTests();

template <typename T> struct RegisterTest
{
    RegisterTest()
    {
        registeredTests().push_back({&T::staticMetaObject, [] { return std::make_unique<T>(); }});
    }
};
