// The password workers: a login's password check or new account's hash
// runs on one of them, so that a login never holds up the other lines; the
// answer comes back to the loop through the wake pipe and goes on with the
// login that asked, or (when the caller left) still ends its address's turn.
#include "platform/clock.h"
#include "serve/server.h"

namespace serve {

void Server::start_password_workers() {
  for (int i = 0; i < kPasswordWorkers; ++i) workers_.emplace_back(&Server::password_worker, this);
}

void Server::stop_password_workers() {
  {
    std::lock_guard<std::mutex> hold(jobs_mutex_);
    workers_stop_ = true;
  }
  jobs_ready_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void Server::post_password_job(int call_id, PasswordJob job) {
  {
    std::lock_guard<std::mutex> hold(jobs_mutex_);
    jobs_.emplace_back(call_id, std::move(job));
  }
  jobs_ready_.notify_one();
}

void Server::password_worker() {
  for (;;) {
    std::pair<int, PasswordJob> job;
    {
      std::unique_lock<std::mutex> hold(jobs_mutex_);
      jobs_ready_.wait(hold, [&] { return workers_stop_ || !jobs_.empty(); });
      if (workers_stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job.second.run(accounts_);
    {
      std::lock_guard<std::mutex> hold(jobs_mutex_);
      finished_.push_back(std::move(job));
    }
    wake();
  }
}

void Server::take_finished_jobs() {
  std::vector<std::pair<int, PasswordJob>> list;
  {
    std::lock_guard<std::mutex> hold(jobs_mutex_);
    list.swap(finished_);
  }
  for (auto& [id, job] : list) {
    auto it = calls_.find(id);
    if (it == calls_.end() || !it->second->login || it->second->phase != Phase::login) {
      // The caller left; the address's turn still ends with the answer.
      job.turn.finish(job.ok, platform::now_ms());
      continue;
    }
    Call& c = *it->second;
    std::string out;
    c.login->job_done(job, platform::now_ms(), out);
    login_step(c, out);
  }
}

}  // namespace serve
