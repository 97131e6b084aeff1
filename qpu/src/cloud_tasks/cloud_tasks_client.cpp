/*
 * Runs quantum programs on the Braket service: it reads the device, submits, polls and cancels
 * tasks, prices them and fetches their counts from S3. Most methods begin with read_cloud_device,
 * whose cached answer supplies the labels, basis, price and limits. Service calls pass through
 * task_request, which signs them for one region, while parse_result signs its S3 download itself.
 * submit records each task id in submitted_, and parse_result consults that set when it is given
 * no qubit names. The basis must be set before the first successful device read, because it is
 * applied there and the outcome is cached.
 */
#include "cloud_tasks/cloud_tasks_client.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "cloud_tasks/sigv4.hpp"
#include "lib/execution.hpp"
#include "lib/number_text.hpp"
#include "lib/percent_encode.hpp"
#include "service_core/service_core.hpp"

namespace vop::qpu {

namespace {

// An optional sign, digits with an optional point, an optional exponent: nothing else.
std::optional<double> read_price_number(const std::string& text) {
    // The whole text is checked before strtod sees it, since strtod alone would accept leading
    // spaces, "inf", "nan", hexadecimal and trailing text. "5." and ".5" pass; an empty text, "."
    // and "1e" do not.
    std::size_t i = 0, n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exp;
        if (exp == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}

std::string six_decimals(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", value);
    return buf;
}

// Lower-case letters and digits a region is made of are safe in a host name as they are.
std::string braket_base(const std::string& region) { return "https://braket." + region + ".amazonaws.com"; }

}  // namespace

std::string amz_date_text() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    // A clock set before 1970 is held at zero, which gives 19700101T000000Z.
    std::time_t t = seconds > 0 ? static_cast<std::time_t>(seconds) : 0;
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
    return buf;
}

std::optional<std::string> task_region(const std::string& task_id) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    // At most five colons split the text, so the sixth part keeps any later ones. In
    // arn:aws:braket:us-east-1:1:rodavar-task/x the parts are numbered from 0 and part 3,
    // us-east-1, is the region.
    while (parts.size() < 5) {
        auto colon = task_id.find(':', at);
        if (colon == std::string::npos) break;
        parts.push_back(task_id.substr(at, colon - at));
        at = colon + 1;
    }
    parts.push_back(task_id.substr(at));
    if (parts.size() != 6 || parts[0] != "arn" || parts[2] != "braket" || parts[5].rfind("rodavar-task/", 0) != 0)
        return std::nullopt;
    // The region becomes part of a host name in the callers, so it has to pass the same check as a
    // configured one.
    if (!check_region(parts[3])) return std::nullopt;
    return parts[3];
}

ProviderOr<CloudTasksClient> new_cloud_tasks_client(CurlTransport transport, SigningKeys keys, std::string region,
                                                    std::string device, std::string bucket) {
    if (auto ok = check_region(region); !ok) return ProviderError::configuration(ok.error());
    if (auto ok = check_bucket_name(bucket); !ok) return ProviderError::configuration(ok.error());
    return CloudTasksClient(std::move(transport), std::move(keys), std::move(region), std::move(device), std::move(bucket));
}

std::string CloudTasksClient::task_base(const std::string& region) const { return braket_base(region); }

ProviderOr<Json> CloudTasksClient::task_request(HttpRequest request, const std::string& region) {
    // A SigV4 signature covers the region and the time, so region must be the one in the request's
    // host, and the clock is read anew for each request.
    auto signed_request = sign_request(std::move(request), "braket", region, keys_, clock_(), false);
    return json_exchange(transport_, signed_request, cloud_tasks_secrets(keys_));
}

ProviderOr<CloudDevice> CloudTasksClient::read_cloud_device() {
    // Only a successful reading is cached; after a failure the next call asks the service again.
    // The status and price stay as they were at the first success for the life of this client.
    if (device_cache_) return *device_cache_;
    HttpRequest get{task_base(region_) + "/device/" + percent_encode(device_), {{"Accept", "application/json"}}, std::nullopt,
                    HttpMethod::Get};
    auto document = task_request(std::move(get), region_);
    if (!document) return document.error();
    auto device = read_device_document(document.value(), basis_);
    if (!device) return device.error();
    device_cache_ = device.value();
    return device;
}

ProviderOr<TaskBody> CloudTasksClient::task_request_body(const NativeProgram& program, std::uint64_t shots) {
    auto d = read_cloud_device();
    if (!d) return d.error();
    return qpu::task_request_body(d.value(), TaskPlace{device_, bucket_, prefix_}, program, shots);
}

ProviderOr<DeviceDescription> CloudTasksClient::describe() {
    auto d = read_cloud_device();
    if (!d) return d.error();
    DeviceDescription out;
    // Provenance is filled in only for a simulator; a processor keeps the defaults of
    // DeviceDescription.
    if (d.value().simulator) {
        out.provenance.kind = Provenance::Kind::Simulator;
        out.provenance.name = "the service's " + d.value().name + " simulator";
    }
    out.device = "cloud-tasks:" + d.value().name;
    out.map = d.value().map;
    out.basis = d.value().basis;
    return out;
}

ProviderOr<BillingStatement> CloudTasksClient::billing() {
    auto description = describe();
    if (!description) return description.error();
    // describe has just filled the cache, so this second read sends no request.
    auto d = read_cloud_device();
    if (!d) return d.error();
    BillingStatement s = builtin_billing_statement("cloud-tasks", description.value());
    s.calibration = d.value().updated_at;
    if (d.value().price) {
        s.billing.kind = Billing::Kind::Priced;
        s.billing.unit = ascii_lowercase(d.value().price->second);
        // The price stays text as the service gave it, so the statement shows no rounding; only
        // estimate turns it into a number.
        s.billing.price = d.value().price->first;
        s.billing.currency = "USD";
        s.billing.note.clear();
    } else {
        s.billing.kind = Billing::Kind::Note;
        s.billing.note = "the service states no price for this device";
    }
    s.device["provider"] = d.value().provider_name;
    s.device["status"] = d.value().status;
    s.device["labels"] = d.value().labels;
    if (d.value().max_shots) s.device["max_shots"] = *d.value().max_shots;
    return s;
}

ProviderOr<std::optional<ProviderEstimate>> CloudTasksClient::estimate(const NativeProgram&, std::uint64_t shots) {
    auto d = read_cloud_device();
    if (!d) return d.error();
    // No stated price gives an empty estimate rather than an error, and so does a unit other than
    // shot or minute. A price that cannot be read is an error whatever its unit.
    if (!d.value().price) return std::optional<ProviderEstimate>{};
    const auto& [price_text, unit_text] = *d.value().price;
    auto price = read_price_number(price_text);
    if (!price) return ProviderError::answer("a price of " + json_quoted(price_text));
    std::string unit = ascii_lowercase(unit_text);
    ProviderEstimate e;
    double amount = 0;
    if (unit == "shot") {
        // 1000 shots at 0.00035 come to 0.35, and the task fee makes it 0.65, given as "0.650000".
        amount = *price * static_cast<double>(shots) + 0.3;
        e.note = "the device's price per shot, which its API states, and the service's fee per task of 0.30 USD, from its "
                 "price list of 2026-11-05, which its API does not state";
        e.at_least = false;
    } else if (unit == "minute") {
        // Three seconds are a twentieth of a minute, so a price of 0.30 per minute gives
        // "0.015000". The shot count plays no part, hence the lower bound.
        amount = *price / 20;
        e.note = "the device's price for its three-second minimum, at least; the time a task takes is not known before it runs";
        e.at_least = true;
    } else {
        return std::optional<ProviderEstimate>{};
    }
    e.money = Money{six_decimals(amount), "USD"};
    e.unit = unit;
    return std::optional<ProviderEstimate>(std::move(e));
}

ProviderOr<std::string> CloudTasksClient::submit(const NativeProgram& program, std::uint64_t shots) {
    auto body = task_request_body(program, shots);
    if (!body) return body.error();
    // With the replace handler, bytes that are not valid UTF-8 are written as the replacement
    // character; the default handler would throw.
    HttpRequest post{task_base(region_) + "/rodavar-task", {{"Content-Type", "application/json"}},
                     body.value().body.dump(-1, ' ', false, Json::error_handler_t::replace), HttpMethod::Post};
    auto answer = task_request(std::move(post), region_);
    if (!answer) return answer.error();
    auto arn = submitted_job_id(answer.value(), "rodavarTaskArn");
    if (!arn) return arn.error();
    // parse_result later takes this entry as proof that the client knows which qubits the task ran
    // on. The set lives in memory only, so another client object has to be given the names.
    submitted_.insert(arn.value());
    return arn.value();
}

ProviderOr<std::string> CloudTasksClient::submit_seeded(const NativeProgram& program, std::uint64_t shots,
                                                        std::optional<std::uint64_t>) {
    // The seed is ignored, so this is a plain submit and a caller cannot count on repeatable
    // results.
    return submit(program, shots);
}

ProviderOr<Json> CloudTasksClient::task_answer(const std::string& task_id) {
    // A task is asked for in the region its ARN names, which may differ from the client's own. An
    // id that is not such an ARN falls back to the configured region.
    std::string region = task_region(task_id).value_or(region_);
    auto url = job_url(task_base(region) + "/rodavar-task/", task_id);
    if (!url) return url.error();
    HttpRequest get{url.value(), {{"Accept", "application/json"}}, std::nullopt, HttpMethod::Get};
    return task_request(std::move(get), region);
}

ProviderOr<JobStatus> CloudTasksClient::status(const std::string& job) {
    auto answer = task_answer(job);
    if (!answer) return answer.error();
    auto s = answer_string(answer.value(), "status");
    if (!s) return s.error();
    const std::string& state = *s.value();
    JobStatus out;
    // CANCELLING still counts as waiting, so after a cancel the caller keeps polling until the
    // service reports a final state.
    if (state == "CREATED" || state == "QUEUED" || state == "RUNNING" || state == "CANCELLING") {
        out.kind = JobStatus::Kind::Waiting;
    } else if (state == "COMPLETED") {
        out.kind = JobStatus::Kind::Done;
    } else {
        // Any other state ends the job, including one not known here, so polling cannot go on
        // forever over a new word. FAILED is reported as "failed", with the reason if the service
        // gives one as text.
        out.kind = JobStatus::Kind::Ended;
        out.state = ascii_lowercase(state);
        auto reason = answer.value().find("failureReason");
        if (reason != answer.value().end() && reason->is_string()) out.reason = reason->get<std::string>();
    }
    return out;
}

ProviderStatus CloudTasksClient::cancel(const std::string& job) {
    std::string region = task_region(job).value_or(region_);
    Json body = Json::object();
    body["clientToken"] = client_token(job);
    auto url = job_url(task_base(region) + "/rodavar-task/", job, "/cancel");
    if (!url) return url.error();
    HttpRequest put{url.value(), {{"Content-Type", "application/json"}}, body.dump(), HttpMethod::Put};
    // Success means that the service accepted the request, not that the task has stopped; status
    // tells when it has.
    auto answer = task_request(std::move(put), region);
    if (!answer) return answer.error();
    return {};
}

std::optional<Json> CloudTasksClient::execution(const NativeProgram& program) {
    // The body is built only to be described and is not submitted, so one shot will do. A failure,
    // such as an unreadable device, gives no record instead of an error.
    auto body = task_request_body(program, 1);
    if (!body) return std::nullopt;
    if (body.value().verbatim)
        return execution_record(body.value().body, {}, {{"verbatim_box", true}}, {"default", "default", "default", "off", "off"},
                                true,
                                "the processor's gates go in the service's verbatim box on its physical qubits, so the service "
                                "neither remaps nor optimises them; the task sets no device parameters, so mitigation, "
                                "twirling and decoupling are the service's defaults");
    return execution_record(body.value().body, {}, {}, {"default", "default", "default", "default", "default"}, false,
                            "a simulator's task: no verbatim box and no device parameters, so every step is the service's "
                            "default");
}

ProviderOr<std::optional<QubitNames>> CloudTasksClient::qubit_names(const NativeProgram& program) {
    auto d = read_cloud_device();
    if (!d) return d.error();
    // Both layouts count: parse_result looks up the places in final_layout, which can differ from
    // those the program starts on. The set drops places found in both.
    std::set<std::uint16_t> qubits(program.layout.begin(), program.layout.end());
    qubits.insert(program.final_layout.begin(), program.final_layout.end());
    QubitNames names;
    for (auto q : qubits) {
        if (d.value().simulator) {
            names[q] = std::to_string(q);
        } else {
            // Places index the sorted labels: with labels 2, 5, 9, place 1 is named "5". A place
            // past the end means the program was compiled for a different device.
            if (q >= d.value().labels.size())
                return ProviderError::configuration("qubit " + std::to_string(q) + " is not on " + d.value().name);
            names[q] = std::to_string(d.value().labels[q]);
        }
    }
    return std::optional<QubitNames>(std::move(names));
}

ProviderOr<ProviderResult> CloudTasksClient::result(const std::string& job, const NativeProgram& program, std::uint64_t shots) {
    // Without given names, a processor's job can be read only by the client object that submitted
    // it. Callers that hold a saved record pass its names to parse_result instead.
    auto r = parse_result(job, program, shots, std::nullopt);
    if (!r) return r.error();
    r.value().counts_source.reset();
    return r;
}

ProviderOr<ProviderResult> CloudTasksClient::parse_result(const std::string& job, const NativeProgram& program,
                                                          std::uint64_t shots, const std::optional<QubitNames>& given) {
    QubitNames names;
    if (given) {
        names = *given;
    } else {
        auto d = read_cloud_device();
        if (!d) return d.error();
        // A simulator is exempt because its places are named by their own numbers, so the names
        // follow from the program alone.
        if (!submitted_.contains(job) && !d.value().simulator)
            return ProviderError::counts("nothing here says which qubits of " + d.value().name +
                                         " this job was sent on: it is read by the client that sent it, or through its record");
        auto own = qubit_names(program);
        if (!own) return own.error();
        names = std::move(*own.value());
    }
    // One label for each entry of final_layout, in the same order. A name that is missing or not a
    // decimal number stops the reading, since counts could not be matched to qubits without it.
    std::vector<std::uint64_t> labels;
    for (auto m : program.final_layout) {
        auto it = names.find(m);
        std::optional<std::uint64_t> label;
        if (it != names.end()) label = read_decimal_u64(it->second);
        if (!label) return ProviderError::counts("the job's record does not name qubit " + std::to_string(m));
        labels.push_back(*label);
    }
    std::string region = task_region(job).value_or(region_);
    auto task = task_answer(job);
    if (!task) return task.error();
    // The answer must name the job that was asked for before its output location is used.
    if (auto own = answer_for_job(task.value(), "rodavarTaskArn", job); !own) return own.error();
    auto dir = answer_string(task.value(), "outputS3Directory");
    if (!dir) return dir.error();
    // Trailing slashes go because S3 keys are matched exactly: "a//results.json" is a different
    // object from "a/results.json".
    std::string directory = *dir.value();
    while (!directory.empty() && directory.back() == '/') directory.pop_back();
    // The bucket named in the answer takes precedence over the configured one. It is checked
    // because it becomes part of the URL.
    std::string bucket = bucket_;
    if (auto b = task.value().find("outputS3Bucket"); b != task.value().end() && b->is_string()) bucket = b->get<std::string>();
    if (auto ok = check_bucket_name(bucket); !ok) return ProviderError::answer(ok.error());
    auto folder = path_in_url(directory);
    if (!folder) return folder.error();
    std::string object = folder.value() + "/results.json";
    // A bucket name with a dot goes in the path: the wildcard certificate for S3 hosts covers a
    // single label, so "my.bucket" in the host name would fail TLS verification.
    std::string url = bucket.find('.') == std::string::npos
                          ? "https://" + bucket + ".s3." + region + ".amazonaws.com/" + object
                          : "https://s3." + region + ".amazonaws.com/" + bucket + "/" + object;
    // This request goes to S3, so it is signed for that service and cannot use task_request, which
    // signs for braket. The region is the task's, matching the host above.
    auto signed_get = sign_request(HttpRequest{url, {}, std::nullopt, HttpMethod::Get}, "s3", region, keys_, clock_(), true);
    auto document = json_exchange(transport_, signed_get, cloud_tasks_secrets(keys_));
    if (!document) return document.error();
    // The metadata is optional, but when present its id must match the job, so that another task's
    // file is not read as this one's counts.
    if (auto metadata = document.value().find("taskMetadata");
        document.value().is_object() && metadata != document.value().end())
        if (auto own = answer_for_job(*metadata, "id", job); !own) return own.error();
    auto counts = read_task_result(document.value(), labels, static_cast<unsigned>(program.final_layout.size()), shots);
    if (!counts) return counts.error();
    ProviderResult out;
    out.counts = std::move(counts.value().counts);
    out.counts_source = counts.value().source;
    return out;
}

}  // namespace vop::qpu
