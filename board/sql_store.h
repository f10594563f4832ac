#pragma once

#include <functional>

#include "board/sql_connection.h"
#include "board/store.h"

// The Store written once over SqlConnection: SqliteStore and PostgresStore
// only say how a caller gets a connection of its own.
class SqlStore : public Store {
public:
    SubmitResult submit(const std::string& name, const std::string& keyHash,
                        const std::string& claimKeyHash, const ProvenRun& run, int64_t submitted,
                        const ReviewRule& review) override;
    using Store::board;
    BoardPage board(const Category& category, int limit, int offset) override;
    std::vector<std::string> dailyDates(int limit) override;
    std::optional<std::string> runFile(int64_t id) override;
    std::optional<StoredRun> run(int64_t id) override;
    std::vector<StoredRun> runsOf(const std::string& name) override;
    std::vector<std::pair<StoredRun, std::string>> allRuns(const std::optional<std::string>& name,
                                                           bool withFiles) override;
    bool healthy() override;
    bool setOffBoard(int64_t id, const std::string& reason,
                     const std::string& gameVersion) override;
    RenameStatus rename(const std::string& oldName, const std::string& newName) override;
    ReviewStatus review(int64_t id, bool approve, const std::string& reason) override;
    bool setSplits(int64_t id, const std::string& splits) override;
    std::optional<std::string> setting(const std::string& key) override;
    void setSetting(const std::string& key, const std::string& value) override;
    std::string keepSetting(const std::string& key, const std::string& value) override;

protected:
    // Calls work with a connection no other thread uses meanwhile.
    virtual void withConnection(const std::function<void(SqlConnection&)>& work) = 0;

private:
    template <class F>
    auto transact(Transaction kind, F&& work);
};

// Equal hashes, in a time that does not depend on where they first differ.
bool sameKeyHash(const std::string& a, const std::string& b);
