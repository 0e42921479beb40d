/*
 * Collects a whole reply in memory and hands it over once. The connection's callbacks fill reply_,
 * and a normal end, a transfer error and an oversized body all go through finish, which gives the
 * reply to the completion. A worker thread gets the same service by posting the start to the main
 * loop and sleeping until the completion wakes it.
 */
#include "network/cloud/CloudRequest.h"

#include "platform/foundation/RunLoop.h"

#include <condition_variable>
#include <mutex>

std::string CloudReply::header(const std::string& name) const
{
    // An absent header and an empty one look the same to the caller.
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::unique_ptr<CloudRequest> CloudRequest::start(
    const foundation::URLRequest& request, std::size_t maxReplyBytes, Completion completion)
{
    auto call = std::make_unique<CloudRequest>(maxReplyBytes, std::move(completion));
    call->connection_ = foundation::URLConnection::connectionWithRequest(request, call.get());
    return call;
}

CloudReply CloudRequest::performFromWorker(const foundation::URLRequest& request, std::size_t maxReplyBytes)
{
    struct Shared {
        std::mutex mutex; // guards reply and done
        std::condition_variable condition;
        CloudReply reply;
        bool done = false;
        std::unique_ptr<CloudRequest> call; // main thread only
    };
    // Both threads and the posted closures share ownership, so the state lasts until the last of
    // them is done. Calling this on the main thread would block the loop that has to run the
    // request.
    auto shared = std::make_shared<Shared>();
    foundation::RunLoop::main().post([shared, request, maxReplyBytes] {
        shared->call = start(request, maxReplyBytes, [shared](CloudReply reply) {
            std::lock_guard lock(shared->mutex);
            shared->reply = std::move(reply);
            shared->done = true;
            shared->condition.notify_all();
        });
    });
    std::unique_lock lock(shared->mutex);
    // The test of done covers a reply that came before the wait began, as well as spurious
    // wakeups.
    shared->condition.wait(lock, [&] { return shared->done; });
    CloudReply reply = std::move(shared->reply);
    lock.unlock();
    // The finished call is let go on the thread that made it.
    foundation::RunLoop::main().post([shared] { shared->call.reset(); });
    return reply;
}

CloudRequest::CloudRequest(std::size_t maxReplyBytes, Completion completion)
    : maxReplyBytes_(maxReplyBytes)
    , completion_(std::move(completion))
{
}

CloudRequest::~CloudRequest()
{
    cancel();
}

void CloudRequest::cancel()
{
    // Dropped before the connection is cancelled, so nothing can reach the caller from here on.
    completion_ = nullptr;
    if (connection_)
        connection_->cancel();
}

void CloudRequest::connectionDidReceiveResponse(foundation::URLConnection&, const foundation::HTTPURLResponse& response)
{
    reply_.status = response.statusCode();
    reply_.headers = response.allHeaderFields();
    reply_.body.clear();
    // An announced length over the cap ends the transfer before its body is read. An unknown
    // length of -1 passes, so the pieces are counted as well.
    if (response.expectedContentLength() > static_cast<int64_t>(maxReplyBytes_)) {
        reply_.error = foundation::URLError { foundation::URLErrorDomain, kReplyTooLarge, "The reply is too large." };
        finish();
    }
}

void CloudRequest::connectionDidReceiveData(foundation::URLConnection&, const foundation::Data& data)
{
    // With a cap of 100 and 90 bytes held, a piece of 10 is taken and one of 11 ends the transfer.
    // The 90 stay in the body, but the error makes succeeded() false.
    if (reply_.body.size() + data.size() > maxReplyBytes_) {
        reply_.error = foundation::URLError { foundation::URLErrorDomain, kReplyTooLarge, "The reply is too large." };
        finish();
        return;
    }
    reply_.body.append(data.begin(), data.end());
}

void CloudRequest::connectionDidFinishLoading(foundation::URLConnection&)
{
    finish();
}

void CloudRequest::connectionDidFailWithError(foundation::URLConnection&, const foundation::URLError& error)
{
    reply_.error = error;
    finish();
}

void CloudRequest::finish()
{
    if (connection_)
        connection_->cancel();
    // The completion may destroy this object: nothing of it is touched afterwards.
    auto completion = std::move(completion_);
    // A moved-from function has no specified content, so it is emptied explicitly; a second finish
    // then reports nothing.
    completion_ = nullptr;
    if (completion)
        completion(std::move(reply_));
}
