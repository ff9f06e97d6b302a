#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// The test classes of this executable; each source file adds its own.
using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<TestFactory> &testFactories();

template <typename T> struct RegisterTest
{
    RegisterTest()
    {
        testFactories().push_back([] { return std::make_unique<T>(); });
    }
};
