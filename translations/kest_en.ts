<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="qtn_kest_forgotten_password">
        <source>Forgotten password link in the sign-in dialog</source>
        <translation>Forgot your password?</translation>
    </message>
    <message id="qtn_kest_tos_update_title">
        <source>Title of the terms-of-service update dialog</source>
        <translation>Updated terms of service</translation>
    </message>
    <message id="qtn_kest_tos_update_body">
        <source>Body of the terms-of-service update dialog, before the links</source>
        <translation>The terms of service have changed. Please read and accept them to continue.</translation>
    </message>
    <message id="qtn_kest_tos_link">
        <source>Link text for the terms of service</source>
        <translation>Terms of service</translation>
    </message>
    <message id="qtn_kest_privacy_policy_link">
        <source>Link text for the privacy policy</source>
        <translation>Privacy policy</translation>
    </message>
    <message id="qtn_kest_tos_for_yahoo">
        <source>Link text for the terms of the partner service</source>
        <translation>Partner service terms</translation>
    </message>
</context>
</TS>
