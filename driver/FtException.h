#pragma once
// The one failure type of the driver layer. A failing driver status becomes a heap object
// thrown by pointer; the handler that catches it owns it: it takes the pointer into a
// std::unique_ptr before anything else, so that it is deleted even when reporting throws.
#include "FtTypes.h"

#include <string>

class CFtException {
public:
    // A null function name gives an empty m_function.
    CFtException(FT_STATUS status, const char* function);
    virtual ~CFtException();

    CFtException(const CFtException&) = delete;
    CFtException& operator=(const CFtException&) = delete;

    // "function : STATUS_NAME (Sta=n)", built anew at each call.
    std::string GetErrorText() const;

    // Shows the text in the application's message box of the given type; returns its result.
    int ReportError(unsigned type) const;

    static const char* StatusName(FT_STATUS status);

    FT_STATUS m_status;
    std::string m_function;
};

// Returns the status, or throws a new CFtException when raise is on and the status is not FT_OK.
FT_STATUS CheckStatus(FT_STATUS status, const char* function, bool raise);
