#include "lib/provider_client.hpp"

namespace vop::qpu {

ProviderError cannot_cancel_error() { return ProviderError::unsupported("this client cannot cancel a job"); }

ProviderError no_exchange_error() { return ProviderError::unsupported("this client speaks no open-protocol message"); }

}  // namespace vop::qpu
