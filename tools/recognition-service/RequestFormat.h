#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
struct Request;
}

namespace recognition_service {

// The service side of one of the app's URL formats ("path?name={0}&other={1}"):
// the path, and which query member carries which numbered argument. Reading a
// member that the request lacks or that does not parse throws a RequestError (400).
class RequestFormat {
public:
    // Throws std::invalid_argument for a format without a path or with an
    // argument place that is not a whole query value.
    explicit RequestFormat(std::string_view format);

    const std::string& Path() const { return path_; }
    const std::string& Member(int argument) const { return members_.at(std::size_t(argument)); }
    std::size_t Arguments() const { return members_.size(); }

    std::string Text(const httplib::Request& request, int argument) const;
    double Number(const httplib::Request& request, int argument) const;
    int64_t Integer(const httplib::Request& request, int argument) const;
    bool Flag(const httplib::Request& request, int argument) const;  // True or False

private:
    std::string path_;
    std::vector<std::string> members_;  // by argument number
};

}  // namespace recognition_service
