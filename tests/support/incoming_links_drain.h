#pragma once

// The process's link intake outlives every test: a link one test delivered, kept for a listener to come or
// already on its way to one, would reach the next test's listener. A drain empties the intake, listeners
// included, when it is made and again when it goes.

#include "platform/incoming_links.h"

#include <gtest/gtest.h>

namespace dorvalink::test {

class IncomingLinksDrain {
public:
    IncomingLinksDrain() { platform::IncomingLinks::instance().reset(); }
    ~IncomingLinksDrain() { platform::IncomingLinks::instance().reset(); }
    IncomingLinksDrain(const IncomingLinksDrain&) = delete;
    IncomingLinksDrain& operator=(const IncomingLinksDrain&) = delete;
};

// The fixture of tests that deliver links without the account backend's setup (which drains them itself).
class IncomingLinksTest : public ::testing::Test {
private:
    IncomingLinksDrain m_drain;
};

} // namespace dorvalink::test
