#include "board/store.h"

std::unique_ptr<Store> openStore(const std::string& database) {
    throw StoreError("no store yet for " + database);
}
