#pragma once

// The host services that show windows, run headless: a scripted toolkit is
// current for each test, and the session is signed on in a language.

#include <gtest/gtest.h>

#include "forms/HeadlessToolkit.h"
#include "services/HostServices.h"
#include "support/SignOn.h"

namespace servicetest {

// Makes a headless toolkit current and fails the test for every window,
// question or choice that its script left unused.
class ScriptedToolkit final {
public:
    ScriptedToolkit() : m_use(m_toolkit) {}
    ~ScriptedToolkit()
    {
        for (const auto& problem : m_toolkit.problems())
            ADD_FAILURE() << "toolkit: " << problem;
    }
    ScriptedToolkit(const ScriptedToolkit&) = delete;
    ScriptedToolkit& operator=(const ScriptedToolkit&) = delete;

    forms::HeadlessToolkit& operator*() { return m_toolkit; }
    forms::HeadlessToolkit* operator->() { return &m_toolkit; }

private:
    forms::HeadlessToolkit m_toolkit;
    forms::ScopedToolkit m_use;
};

using testsupport::publishSession;
using testsupport::signOff;
using testsupport::signOn;

}  // namespace servicetest
