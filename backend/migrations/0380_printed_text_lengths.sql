-- The school's profile and the staff's names and papers are printed on every
-- document; each is bounded to what the documents hold, the same bounds the
-- settings and sign-up forms enforce (the county is chosen from a list whose
-- longest name is shorter than its bound). The checks are NOT VALID: a row stored before them
-- with a longer value stays readable and printable, and is held to the bound
-- only when it is next written (the settings form then asks for a shorter
-- value by the field).
ALTER TABLE public.schools
  ADD CONSTRAINT schools_name_length_check CHECK (char_length(name) <= 100) NOT VALID,
  ADD CONSTRAINT schools_address_length_check CHECK (char_length(address) <= 150) NOT VALID,
  ADD CONSTRAINT schools_city_length_check CHECK (char_length(city) <= 60) NOT VALID,
  ADD CONSTRAINT schools_county_length_check CHECK (char_length(county) <= 20) NOT VALID,
  ADD CONSTRAINT schools_phone_length_check CHECK (char_length(phone) <= 20) NOT VALID,
  ADD CONSTRAINT schools_email_length_check CHECK (char_length(email) <= 80) NOT VALID,
  ADD CONSTRAINT schools_cui_length_check CHECK (char_length(cui) <= 12) NOT VALID,
  ADD CONSTRAINT schools_reg_com_length_check CHECK (char_length(reg_com) <= 30) NOT VALID,
  ADD CONSTRAINT schools_authorization_number_length_check CHECK (char_length(authorization_number) <= 60) NOT VALID,
  ADD CONSTRAINT schools_director_name_length_check CHECK (char_length(director_name) <= 60) NOT VALID,
  ADD CONSTRAINT schools_manager_name_length_check CHECK (char_length(manager_name) <= 60) NOT VALID,
  ADD CONSTRAINT schools_secretary_name_length_check CHECK (char_length(secretary_name) <= 60) NOT VALID;

ALTER TABLE public.instructors
  ADD CONSTRAINT instructors_first_name_length_check CHECK (char_length(first_name) <= 40) NOT VALID,
  ADD CONSTRAINT instructors_last_name_length_check CHECK (char_length(last_name) <= 40) NOT VALID,
  ADD CONSTRAINT instructors_license_number_length_check CHECK (char_length(license_number) <= 20) NOT VALID,
  ADD CONSTRAINT instructors_certificate_series_length_check CHECK (char_length(certificate_series) <= 10) NOT VALID,
  ADD CONSTRAINT instructors_certificate_number_length_check CHECK (char_length(certificate_number) <= 20) NOT VALID;
