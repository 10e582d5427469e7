/*
 * Maps error numbers to their standard text and keeps one current-error slot per thread. Error
 * fills an empty description from standardDescription, or with a generic text for a number it does
 * not know. setCurrentError copies an Error into the slot, and raiseCurrentError turns the slot
 * back into an Error.
 */
#include "automation/Error.h"

namespace automation {

std::string standardDescription(std::int32_t number)
{
    switch (number) {
    case err::InvalidCall:
        return "Invalid procedure call or argument";
    case err::Overflow:
        return "Overflow";
    case err::SubscriptOutOfRange:
        return "Subscript out of range";
    case err::TypeMismatch:
        return "Type mismatch";
    case err::ObjectNotSet:
        return "Object variable not set";
    case err::InvalidUseOfNull:
        return "Invalid use of Null";
    case err::ObjectRequired:
        return "Object required";
    case err::CannotCreateObject:
        return "Can't create object";
    case err::NotSupported:
        return "Object doesn't support this property or method";
    case err::ArgumentNotOptional:
        return "Argument not optional";
    case err::WrongArgumentCount:
        return "Wrong number of arguments or invalid property assignment";
    default:
        return {};
    }
}

namespace {
std::string describe(std::int32_t number, std::string description)
{
    if (!description.empty())
        return description;
    std::string standard = standardDescription(number);
    // describe(9, "") gives "Subscript out of range" and describe(1000, "") the generic text; any
    // non-empty description is kept as given.
    return standard.empty() ? "Application-defined or object-defined error" : standard;
}
}  // namespace

Error::Error(std::int32_t number, std::string description, std::string source, std::string helpFile,
             std::int32_t helpContext)
    : std::runtime_error(describe(number, description)), m_number(number),
      m_description(describe(number, std::move(description))), m_source(std::move(source)),
      m_helpFile(std::move(helpFile)), m_helpContext(helpContext)
{
}

ErrorInfo& currentError() noexcept
{
    thread_local ErrorInfo slot;
    return slot;
}

void setCurrentError(const Error& error)
{
    currentError() =
        ErrorInfo{error.number(), error.description(), error.source(), error.helpFile(), error.helpContext()};
}

void clearCurrentError() noexcept
{
    currentError() = ErrorInfo{};
}

void raiseCurrentError()
{
    const ErrorInfo& e = currentError();
    // Number 0 means no pending error, so an empty slot raises nothing.
    if (e.number != 0)
        throw Error(e.number, e.description, e.source, e.helpFile, e.helpContext);
}

}  // namespace automation
