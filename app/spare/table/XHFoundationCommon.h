#pragma once

// Layout numbers that depend on the running system.
class XHFoundationCommon {
public:
    // 44 points of height adjustment on systems before 7, else 0.
    static double getAdapterHeight();
    // The major version of the running system.
    static int systemMajorVersion();
};
