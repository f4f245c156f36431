"""What an operation handler gets: the verified request and the service state."""

from .errors import ServiceError


class Context:
    def __init__(self, request, store, match, consumer, token, root, server_now, offset):
        self.request = request
        self.store = store
        self.params = match.params
        self.operation = match.name
        self.consumer = consumer
        self.token = token          # the access token the request was signed with, if any
        self.root = root            # the request document's root element, if any
        self.server_now = server_now
        self.offset = offset        # service clock minus host clock, for this request

    @property
    def language(self):
        value = self.request.header("accept-language") or "en"
        return value.split(",")[0].split(";")[0].strip().split("-")[0].lower() or "en"

    def own_account(self):
        """The account named in the path, which must be the token's account."""
        account = self.store.account(self.params["accountId"])
        if account is None:
            raise ServiceError("resourceNotFound", "no account %s" % self.params["accountId"])
        if self.token is None or self.token.account_id != account["accountId"]:
            raise ServiceError("notAuthorized", "the access token belongs to another account",
                               status=403)
        return account
